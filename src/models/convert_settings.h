#pragma once

#include "models/audio_settings.h"
#include "models/video_settings.h"

#include <QMap>

#include <chrono>

// Everything about how one file is converted: the container, the video settings (absent
// for audio-only output) and the audio settings.
struct ConvertSettings
{
    ContainerFormat outputFormat = ContainerFormat::mp4;
    std::optional<VideoSettings> videoSettings;
    AudioSettings audioSettings;
    // Reserved; nothing in the system sets these yet.
    std::optional<std::chrono::microseconds> startTime;
    std::optional<std::chrono::microseconds> endTime;
    std::optional<QMap<QString, QString>> metadata;

    struct Changes
    {
        std::optional<ContainerFormat> outputFormat = std::nullopt;
        std::optional<VideoSettings> videoSettings = std::nullopt;
        std::optional<AudioSettings> audioSettings = std::nullopt;
    };
    // The reserved fields of the result are absent.
    ConvertSettings copyWith(const Changes &changes) const;

    nlohmann::ordered_json toJson() const;
};
