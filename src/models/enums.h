#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The fixed vocabularies. Each value has an index (its position, which the preference store
// keeps, so the orders must not change), a value name (written in JSON) and a text form
// "EnumName.value" used in debug lines. Attributes live in enum_attributes.h.

enum class VideoCodec { h264, h265, h266, av1, vp9, prores, copy };
enum class AudioCodec { aac, mp3, opus, flac, wav, ac3, eac3, vorbis, copy };
enum class ContainerFormat { mp4, mkv, webm, avi, mov, ts, flv, mp3, m4a, flac, wav, ogg, gif };
enum class TaskStatus { pending, queued, running, paused, completed, failed, cancelled };
enum class EncodingPreset { ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow };
enum class HardwareAccel { none, nvenc, qsv, amf, videotoolbox };
enum class QualityMode { crf, bitrate, targetSize };
enum class ResolutionPreset { uhd4k, fhd, hd, sd };
enum class RotateAngle { none, cw90, cw180, ccw90 };
enum class FlipDirection { none, horizontal, vertical, both };
enum class TrimMode { lossless, precise };
enum class SortOption { name, nameDesc, date, dateDesc, size, sizeDesc, duration, durationDesc };
enum class PluginCategory { speechToText, audioSeparation, videoProcessing, imageProcessing, other };
enum class PluginStatus { notInstalled, downloading, installing, installed, updateAvailable, error };
enum class ConvertPreset { smartphone, messenger, email, youtube, mp3Extract, flacExtract, lossless };
enum class LogLevel { debug, info, warning, error, success };
enum class LogCategory { system, ffmpeg, ytdlp, ui, file, network, plugin };
enum class FFmpegErrorCode { binaryNotFound, inputNotFound };

template<class E>
struct EnumTraits;

#define QUORVEL_ENUM_TRAITS(Enum, ...)                                                                                \
    template<>                                                                                                         \
    struct EnumTraits<Enum>                                                                                            \
    {                                                                                                                  \
        static constexpr std::string_view typeName = #Enum;                                                           \
        static constexpr std::array<std::string_view, std::initializer_list<const char *>{__VA_ARGS__}.size()> names{ \
            __VA_ARGS__};                                                                                              \
    };

QUORVEL_ENUM_TRAITS(VideoCodec, "h264", "h265", "h266", "av1", "vp9", "prores", "copy")
QUORVEL_ENUM_TRAITS(AudioCodec, "aac", "mp3", "opus", "flac", "wav", "ac3", "eac3", "vorbis", "copy")
QUORVEL_ENUM_TRAITS(ContainerFormat, "mp4", "mkv", "webm", "avi", "mov", "ts", "flv", "mp3", "m4a", "flac", "wav",
                    "ogg", "gif")
QUORVEL_ENUM_TRAITS(TaskStatus, "pending", "queued", "running", "paused", "completed", "failed", "cancelled")
QUORVEL_ENUM_TRAITS(EncodingPreset, "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow",
                    "slower", "veryslow")
QUORVEL_ENUM_TRAITS(HardwareAccel, "none", "nvenc", "qsv", "amf", "videotoolbox")
QUORVEL_ENUM_TRAITS(QualityMode, "crf", "bitrate", "targetSize")
QUORVEL_ENUM_TRAITS(ResolutionPreset, "uhd4k", "fhd", "hd", "sd")
QUORVEL_ENUM_TRAITS(RotateAngle, "none", "cw90", "cw180", "ccw90")
QUORVEL_ENUM_TRAITS(FlipDirection, "none", "horizontal", "vertical", "both")
QUORVEL_ENUM_TRAITS(TrimMode, "lossless", "precise")
QUORVEL_ENUM_TRAITS(SortOption, "name", "nameDesc", "date", "dateDesc", "size", "sizeDesc", "duration",
                    "durationDesc")
QUORVEL_ENUM_TRAITS(PluginCategory, "speechToText", "audioSeparation", "videoProcessing", "imageProcessing", "other")
QUORVEL_ENUM_TRAITS(PluginStatus, "notInstalled", "downloading", "installing", "installed", "updateAvailable",
                    "error")
QUORVEL_ENUM_TRAITS(ConvertPreset, "smartphone", "messenger", "email", "youtube", "mp3Extract", "flacExtract",
                    "lossless")
QUORVEL_ENUM_TRAITS(LogLevel, "debug", "info", "warning", "error", "success")
QUORVEL_ENUM_TRAITS(LogCategory, "system", "ffmpeg", "ytdlp", "ui", "file", "network", "plugin")
QUORVEL_ENUM_TRAITS(FFmpegErrorCode, "binaryNotFound", "inputNotFound")

#undef QUORVEL_ENUM_TRAITS

template<class E>
constexpr std::size_t enumCount()
{
    return EnumTraits<E>::names.size();
}

template<class E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// Every value, in index order.
template<class E>
constexpr std::array<E, enumCount<E>()> enumValues()
{
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

template<class E>
QString enumName(E value)
{
    const auto name = EnumTraits<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "VideoCodec.h264"
template<class E>
QString enumText(E value)
{
    const auto type = EnumTraits<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template<class E>
std::optional<E> enumFromName(QStringView name)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template<class E>
std::optional<E> enumFromIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}
