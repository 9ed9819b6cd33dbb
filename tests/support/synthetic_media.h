#pragma once

#include "models/media_info.h"

#include <chrono>

// A probe result made by hand, ten seconds long: what recipe checks and argument building read
// of an input, without a file.
inline MediaInfo syntheticMedia(bool video = true, bool audio = true, int width = 320, int height = 240,
                                const QString &videoCodec = QStringLiteral("h264"),
                                const QString &audioCodec = QStringLiteral("aac"))
{
    MediaInfo info;
    info.duration = std::chrono::seconds{10};
    if (video) {
        VideoStreamInfo stream;
        stream.codecName = videoCodec;
        stream.width = width;
        stream.height = height;
        info.video = stream;
    }
    if (audio) {
        AudioStreamInfo stream;
        stream.codecName = audioCodec;
        info.audioStreams << stream;
    }
    return info;
}
