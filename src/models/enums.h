/*
 * Gives the media model its closed sets of choices as scoped enumerations and ties each one to a
 * list of text names through QUORVEL_ENUM_TRAITS. Other code relies on both halves:
 * format_rules.cpp walks the values in declared order to build its codec lists, and log_entry.cpp
 * writes levels and categories by name and looks them up again when reading. Adding, moving or
 * renaming an enumerator therefore needs the same change in the name list at the end, and a look
 * at the switches over that type.
 */
#pragma once

#include "base/support/enum_traits.h"

// The fixed vocabularies of the media model. Attributes (display texts, FFmpeg names,
// extensions) live in enum_attributes.h. The enumerations and their attribute functions sit
// in the project's namespace, so that generic names such as label() or width() never collide
// with a widget's members; the type names are also declared at global scope for brevity.

namespace quorvel {

// The order shows in results: videoCodecsFor returns its matches in this sequence. The last value,
// copy, names no codec but keeps the source stream as it is, so the codec lists leave it out.
enum class VideoCodec { h264, h265, h266, av1, vp9, prores, copy };
// Here wav stands for PCM samples, matched to FFprobe's pcm_s16le, and not for the WAV container,
// which ContainerFormat names separately.
enum class AudioCodec { aac, mp3, opus, flac, wav, ac3, eac3, vorbis, copy };
enum class ContainerFormat { mp4, mkv, webm, avi, mov, ts, flv, mp3, m4a, flac, wav, ogg, gif };
enum class TaskStatus { pending, queued, running, paused, completed, failed, cancelled };
// Runs from fastest to slowest, nine values for the nine steps of speedLevel.
enum class EncodingPreset { ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow };
enum class HardwareAccel { none, nvenc, qsv, amf, videotoolbox, vaapi };
enum class QualityMode { crf, bitrate, targetSize };
enum class ResolutionPreset { uhd4k, fhd, hd, sd };
enum class RotateAngle { none, cw90, cw180, ccw90 };
enum class FlipDirection { none, horizontal, vertical, both };
enum class TrimMode { lossless, precise };
enum class SortOption { name, nameDesc, date, dateDesc, size, sizeDesc, duration, durationDesc };
enum class PluginCategory { speechToText, audioSeparation, videoProcessing, imageProcessing, other };
enum class PluginStatus { notInstalled, downloading, installing, installed, updateAvailable, error };
enum class ConvertPreset { smartphone, messenger, email, youtube, mp3Extract, flacExtract, lossless };
// success comes after error, so the numeric order is no scale of severity: a test such as level >=
// warning would let success through as well.
enum class LogLevel { debug, info, warning, error, success };
enum class LogCategory { system, ffmpeg, ytdlp, ui, file, network, plugin };
enum class FFmpegErrorCode { binaryNotFound, inputNotFound };
// How the window is coloured; stored as its index (0, 1, 2) in the preference store.
enum class ThemeMode { system, light, dark };

} // namespace quorvel

using quorvel::AudioCodec;
using quorvel::ContainerFormat;
using quorvel::ConvertPreset;
using quorvel::EncodingPreset;
using quorvel::FFmpegErrorCode;
using quorvel::FlipDirection;
using quorvel::HardwareAccel;
using quorvel::LogCategory;
using quorvel::LogLevel;
using quorvel::PluginCategory;
using quorvel::PluginStatus;
using quorvel::QualityMode;
using quorvel::ResolutionPreset;
using quorvel::RotateAngle;
using quorvel::SortOption;
using quorvel::TaskStatus;
using quorvel::ThemeMode;
using quorvel::TrimMode;
using quorvel::VideoCodec;

// The strings follow the enumerators one for one. The macro is given no other link between them,
// so a name inserted at a different position would no longer line up with its value.
QUORVEL_ENUM_TRAITS(VideoCodec, "h264", "h265", "h266", "av1", "vp9", "prores", "copy")
QUORVEL_ENUM_TRAITS(AudioCodec, "aac", "mp3", "opus", "flac", "wav", "ac3", "eac3", "vorbis", "copy")
QUORVEL_ENUM_TRAITS(ContainerFormat, "mp4", "mkv", "webm", "avi", "mov", "ts", "flv", "mp3", "m4a", "flac", "wav",
                    "ogg", "gif")
QUORVEL_ENUM_TRAITS(TaskStatus, "pending", "queued", "running", "paused", "completed", "failed", "cancelled")
QUORVEL_ENUM_TRAITS(EncodingPreset, "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                    "veryslow")
QUORVEL_ENUM_TRAITS(HardwareAccel, "none", "nvenc", "qsv", "amf", "videotoolbox", "vaapi")
QUORVEL_ENUM_TRAITS(QualityMode, "crf", "bitrate", "targetSize")
QUORVEL_ENUM_TRAITS(ResolutionPreset, "uhd4k", "fhd", "hd", "sd")
QUORVEL_ENUM_TRAITS(RotateAngle, "none", "cw90", "cw180", "ccw90")
QUORVEL_ENUM_TRAITS(FlipDirection, "none", "horizontal", "vertical", "both")
QUORVEL_ENUM_TRAITS(TrimMode, "lossless", "precise")
QUORVEL_ENUM_TRAITS(SortOption, "name", "nameDesc", "date", "dateDesc", "size", "sizeDesc", "duration", "durationDesc")
QUORVEL_ENUM_TRAITS(PluginCategory, "speechToText", "audioSeparation", "videoProcessing", "imageProcessing", "other")
QUORVEL_ENUM_TRAITS(PluginStatus, "notInstalled", "downloading", "installing", "installed", "updateAvailable", "error")
QUORVEL_ENUM_TRAITS(ConvertPreset, "smartphone", "messenger", "email", "youtube", "mp3Extract", "flacExtract",
                    "lossless")
QUORVEL_ENUM_TRAITS(LogLevel, "debug", "info", "warning", "error", "success")
QUORVEL_ENUM_TRAITS(LogCategory, "system", "ffmpeg", "ytdlp", "ui", "file", "network", "plugin")
QUORVEL_ENUM_TRAITS(FFmpegErrorCode, "binaryNotFound", "inputNotFound")
QUORVEL_ENUM_TRAITS(ThemeMode, "system", "light", "dark")
