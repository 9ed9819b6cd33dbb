#pragma once

#include "models/enums.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// How the audio stream is encoded. Immutable: a change makes a new record.
struct AudioSettings
{
    AudioCodec codec = AudioCodec::aac;
    qint64 bitrate = 128000; // bits per second; 0 for lossless codecs without a bitrate
    std::optional<int> sampleRate;
    std::optional<int> channels; // absent keeps the input's
    bool normalize = false;
    std::optional<double> targetLufs;
    bool copyStream = false;
    bool removeAudio = false;
    std::optional<int> streamIndex;

    struct Changes
    {
        std::optional<AudioCodec> codec = std::nullopt;
        std::optional<qint64> bitrate = std::nullopt;
        std::optional<int> channels = std::nullopt;
    };
    AudioSettings copyWith(const Changes &changes) const;

    // "Lossless" for bitrate 0, else whole kilobits per second ("128 kbps").
    QString bitrateString() const;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};
