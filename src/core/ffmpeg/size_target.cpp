#include "core/ffmpeg/size_target.h"

#include "core/ffmpeg/encoder_options.h"
#include "models/convert_settings.h"
#include "models/format_rules.h"
#include "models/media_info.h"

#include <algorithm>
#include <cmath>

namespace {
// Below this a video is no longer worth watching; a target that needs less is reported.
constexpr double kFloorBitrate = 100'000.0;
// Share of the target kept free for the container's own bytes and the encoder's overshoot.
constexpr double kContainerMargin = 0.96;
// The rate buffer spans half a second: the whole file can exceed rate × duration by at most
// that much.
constexpr double kBufferSeconds = 0.5;
// A copied or lossless audio stream has no bitrate of its own; assume at least this.
constexpr double kAssumedAudioBitrate = 128'000.0;

double audioBitrate(const ConvertSettings &settings, const MediaInfo &input)
{
    if (!input.hasAudio() || settings.audioSettings.removeAudio)
        return 0.0;
    const AudioSettings &audio = settings.audioSettings;
    if (!audio.copyStream && audio.bitrate > 0)
        return static_cast<double>(audio.bitrate);
    return std::max(static_cast<double>(input.audioStreams.front().bitrate), kAssumedAudioBitrate);
}
} // namespace

bool usesSizeCap(const ConvertSettings &settings)
{
    if (!settings.videoSettings || !quorvel::takesVideo(settings.outputFormat)
        || settings.outputFormat == ContainerFormat::gif)
        return false;
    const VideoSettings &video = *settings.videoSettings;
    return !video.copyStream && video.qualityMode == QualityMode::targetSize && video.targetSizeMb && !video.bitrate
        && *video.targetSizeMb > 0.0 && std::isfinite(*video.targetSizeMb);
}

std::optional<SizeTargetCap> sizeTargetCap(const ConvertSettings &settings, const MediaInfo &input)
{
    if (!usesSizeCap(settings))
        return std::nullopt;
    const VideoSettings &video = *settings.videoSettings;
    const double seconds = static_cast<double>(input.duration.count()) / 1'000'000.0;
    if (!(seconds > 0.0))
        return std::nullopt;

    // Megabytes as a mail server counts them (10^6 bytes): the stricter reading of the target.
    const double targetBits = *video.targetSizeMb * 1'000'000.0 * 8.0 * kContainerMargin;
    const double videoBits = targetBits - audioBitrate(settings, input) * seconds;
    double rate = videoBits / (seconds + kBufferSeconds);
    SizeTargetCap cap;
    if (!(rate >= kFloorBitrate)) {
        rate = kFloorBitrate;
        cap.reachable = false;
    }
    // FFmpeg takes no ceiling above a C int: a generous target on a short clip must not ask
    // for one (the encoder's own limits come later, in the command builder).
    rate = std::min(rate, static_cast<double>(encoderoptions::kMaxRateOption));
    cap.maxRate = std::llround(rate);
    cap.bufferSize = std::llround(rate * kBufferSeconds);
    return cap;
}
