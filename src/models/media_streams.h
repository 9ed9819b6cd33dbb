#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <chrono>
#include <optional>

// The stream and chapter records of a probed file, read from one element of FFprobe's
// "streams" or "chapters" list. Reading throws JsonTypeError on a value of the wrong type.

struct VideoStreamInfo
{
    int index = 0;
    QString codecName;
    QString codecLongName;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    qint64 bitrate = 0;
    std::optional<QString> pixelFormat;
    std::optional<QString> colorSpace;
    std::optional<QString> colorRange;
    std::optional<QString> profile;
    std::optional<qint64> level;
    bool isHdr = false;
    int rotation = 0; // degrees
    // The stream's own length when FFprobe knows it; kept for checking outputs, not in JSON.
    std::optional<std::chrono::microseconds> duration;

    static VideoStreamInfo fromJson(const nlohmann::ordered_json &json);
    QString resolution() const; // "1920x1080"
    nlohmann::ordered_json toJson() const;
};

struct AudioStreamInfo
{
    int index = 0;
    QString codecName;
    QString codecLongName;
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout;
    qint64 bitrate = 0;
    std::optional<qint64> bitsPerSample;
    std::optional<QString> language;
    std::optional<QString> title;
    bool isDefault = false;
    // The stream's own length when FFprobe knows it; kept for checking outputs, not in JSON.
    std::optional<std::chrono::microseconds> duration;

    static AudioStreamInfo fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct SubtitleStreamInfo
{
    int index = 0;
    QString codecName;
    std::optional<QString> language;
    std::optional<QString> title;
    bool isDefault = false;
    bool isForced = false;

    static SubtitleStreamInfo fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct ChapterInfo
{
    qint64 id = 0;
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    std::optional<QString> title;

    static ChapterInfo fromJson(const nlohmann::ordered_json &json);
};

// FFprobe's frame rate: a number, or a fraction such as "30000/1001"; 0 when unusable.
double parseFrameRate(const nlohmann::ordered_json *value);
