#include "engine/ffmpeg/size_target.h"

#include "engine/ffmpeg/encoder_options.h"
#include "models/convert_settings.h"
#include "models/format_rules.h"
#include "models/media_info.h"

#include <algorithm>
#include <cmath>

namespace {
// Below this a video is no longer worth watching; a target that needs less is reported.
constexpr double kFloorBitrate = 100'000.0;
// Share of the target kept free for the container's own bytes (indexes, headers).
constexpr double kContainerMargin = 0.99;
// The one-pass ceiling's buffer spans half a second: short enough that the average stays close
// to the ceiling's rate.
constexpr double kBufferSeconds = 0.5;
// A copied or lossless audio stream has no bitrate of its own; assume at least this.
constexpr double kAssumedAudioBitrate = 128'000.0;
// A one-pass result this close to the ceiling's rate was held back by it.
constexpr double kCappedShare = 0.8;

double audioBitrate(const ConvertSettings &settings, const MediaInfo &input)
{
    if (!input.hasAudio() || settings.audioSettings.removeAudio)
        return 0.0;
    const AudioSettings &audio = settings.audioSettings;
    if (!audio.copyStream && audio.bitrate > 0)
        return static_cast<double>(audio.bitrate);
    return std::max(static_cast<double>(input.audioStreams.front().bitrate), kAssumedAudioBitrate);
}

qint64 clampRate(double rate)
{
    // FFmpeg takes no rate above a C int: a generous target on a short clip must not ask for
    // one (the encoder's own limits come later, in the command builder).
    return std::llround(std::clamp(rate, kFloorBitrate, static_cast<double>(encoderoptions::kMaxRateOption)));
}
} // namespace

double SizeTarget::deviation(qint64 reachedBytes) const
{
    return (static_cast<double>(reachedBytes) - static_cast<double>(targetBytes)) / static_cast<double>(targetBytes);
}

qint64 SizeTarget::correctedRate(qint64 usedRate, qint64 reachedBytes) const
{
    const double audioBytes = audioBitrate * seconds / 8.0;
    const double wanted = static_cast<double>(targetBytes) * kContainerMargin - audioBytes;
    const double reachedVideo = static_cast<double>(reachedBytes) - audioBytes;
    if (!(reachedVideo > 0.0) || !(wanted > 0.0))
        return videoRate;
    return clampRate(static_cast<double>(usedRate) * wanted / reachedVideo);
}

bool SizeTarget::wasCapped(qint64 reachedBytes) const
{
    const double videoBits = static_cast<double>(reachedBytes) * 8.0 - audioBitrate * seconds;
    return videoBits >= kCappedShare * static_cast<double>(videoRate) * seconds;
}

bool usesSizeCap(const ConvertSettings &settings)
{
    if (!settings.videoSettings || !quorvel::takesVideo(settings.outputFormat)
        || settings.outputFormat == ContainerFormat::gif)
        return false;
    const VideoSettings &video = *settings.videoSettings;
    return !video.copyStream && video.codec != VideoCodec::copy && video.qualityMode == QualityMode::targetSize
        && video.targetSizeMb && !video.bitrate && *video.targetSizeMb > 0.0 && std::isfinite(*video.targetSizeMb);
}

std::optional<SizeTarget> sizeTarget(const ConvertSettings &settings, const MediaInfo &input)
{
    if (!usesSizeCap(settings))
        return std::nullopt;
    const VideoSettings &video = *settings.videoSettings;
    const double seconds = static_cast<double>(input.duration.count()) / 1'000'000.0;
    if (!(seconds > 0.0))
        return std::nullopt;

    SizeTarget target;
    target.targetBytes = std::llround(std::min(*video.targetSizeMb * 1'000'000.0, 1e15));
    target.seconds = seconds;
    target.audioBitrate = audioBitrate(settings, input);
    const double videoBits = static_cast<double>(target.targetBytes) * 8.0 * kContainerMargin
        - target.audioBitrate * seconds;
    const double rate = videoBits / seconds;
    target.reachable = rate >= kFloorBitrate;
    target.videoRate = clampRate(rate);
    target.bufferSize = std::llround(static_cast<double>(target.videoRate) * kBufferSeconds);
    return target;
}
