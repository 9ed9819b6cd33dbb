#pragma once

#include "models/enums.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstddef>
#include <optional>

// An output frame size in pixels.
struct Resolution
{
    int width = 0;
    int height = 0;

    static Resolution fromPreset(ResolutionPreset preset);

    QString toString() const; // "1920x1080"
    nlohmann::ordered_json toJson() const;
    bool operator==(const Resolution &) const = default;
};

std::size_t qHash(const Resolution &resolution, std::size_t seed = 0) noexcept;

// How the video stream is encoded. Immutable: a change makes a new record.
struct VideoSettings
{
    VideoCodec codec = VideoCodec::h264;
    QualityMode qualityMode = QualityMode::crf;
    int crf = 23;
    std::optional<qint64> bitrate; // bits per second
    std::optional<double> targetSizeMb;
    std::optional<Resolution> resolution; // absent keeps the input's size
    std::optional<double> frameRate;
    EncodingPreset preset = EncodingPreset::medium;
    HardwareAccel hwAccel = HardwareAccel::none;
    bool twoPass = false;
    bool fastStart = true;
    bool copyStream = false;
    RotateAngle rotate = RotateAngle::none;
    FlipDirection flip = FlipDirection::none;

    static VideoSettings standard();
    static VideoSettings highQuality();

    // Fields given replace the record's; absent ones keep it (a set optional cannot be cleared).
    struct Changes
    {
        std::optional<VideoCodec> codec = std::nullopt;
        std::optional<QualityMode> qualityMode = std::nullopt;
        std::optional<int> crf = std::nullopt;
        std::optional<qint64> bitrate = std::nullopt;
        std::optional<double> targetSizeMb = std::nullopt;
        std::optional<Resolution> resolution = std::nullopt;
        std::optional<EncodingPreset> preset = std::nullopt;
        std::optional<HardwareAccel> hwAccel = std::nullopt;
    };
    VideoSettings copyWith(const Changes &changes) const;

    // "copy" in copy mode, else the encoder for the codec on the chosen hardware.
    QString encoderName() const;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};
