/*
 * Tests a conversion recipe against what the container can hold and a few limits of the encoders,
 * and words the first conflict as a sentence for the user. refusal() settles which streams reach
 * the output, then hands them to checkVideo() and checkAudio(). dependsOnInput() follows the same
 * branches to tell whether the answer could change with the input, so a new check that reads a
 * stream's details needs a matching branch there. Nothing is stored between calls.
 */
#include "engine/ffmpeg/recipe_check.h"

#include "models/convert_settings.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"
#include "models/media_info.h"

#include <QStringList>

#include <cmath>

namespace {

using namespace quorvel;

// An empty list reads "none", which keeps the end of the refusal ("it takes none") a whole
// sentence.
template<class Codec>
QString namesOf(const QList<Codec> &codecs)
{
    QStringList names;
    for (const Codec codec : codecs)
        names << displayName(codec);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// For a copied stream, codec is the one found in the input, not the recipe's setting.
QString videoRefusal(ContainerFormat format, VideoCodec codec, bool copied)
{
    return QStringLiteral("%1 cannot hold %2 video%3; it takes %4")
        .arg(displayName(format), displayName(codec), copied ? QStringLiteral(" (copied from the input)") : QString(),
             namesOf(videoCodecsFor(format)));
}

QString audioRefusal(ContainerFormat format, AudioCodec codec, bool copied)
{
    return QStringLiteral("%1 cannot hold %2 audio%3; it takes %4")
        .arg(displayName(format), displayName(codec), copied ? QStringLiteral(" (copied from the input)") : QString(),
             namesOf(audioCodecsFor(format)));
}

// Needs settings.videoSettings to be set, since it is dereferenced unchecked; refusal() calls this
// only when it is.
std::optional<QString> checkVideo(const ConvertSettings &settings, const MediaInfo &input)
{
    const ContainerFormat format = settings.outputFormat;
    const VideoSettings &video = *settings.videoSettings;
    // A copy can be asked for by the flag or by the codec value, and either one is enough.
    const bool copied = video.copyStream || video.codec == VideoCodec::copy;
    if (!input.video)
        return std::nullopt; // nothing to encode; the audio decides
    // Decided before the codec and rate checks, so those settings are not looked at for a GIF.
    if (format == ContainerFormat::gif) {
        if (copied)
            return QStringLiteral("A GIF is always encoded as GIF; a video stream cannot be copied into it");
        return std::nullopt;
    }
    if (copied) {
        // A codec name that is not recognised is let through: there is nothing to hold against the
        // container, and FFmpeg decides.
        const auto source = videoCodecFromStreamName(input.video->codecName);
        if (source && !fits(format, *source))
            return videoRefusal(format, *source, true);
        return std::nullopt;
    }
    if (!fits(format, video.codec))
        return videoRefusal(format, video.codec, false);

    switch (video.qualityMode) {
    case QualityMode::crf:
        break;
    case QualityMode::bitrate:
    case QualityMode::targetSize:
        if (video.codec == VideoCodec::prores)
            return QStringLiteral("ProRes has no bitrate or size control; its profile fixes the rate. "
                                  "Choose the CRF quality mode");
        // A bitrate, when set, takes the place of the size: target-size mode with a bitrate of
        // 2000000 and no megabytes passes. Without one the size must be finite as well as
        // positive, because NaN <= 0.0 is false and would slip past the comparison alone.
        if (video.bitrate && *video.bitrate <= 0)
            return QStringLiteral("The video bitrate must be more than 0");
        if (video.qualityMode == QualityMode::targetSize && !video.bitrate
            && (!video.targetSizeMb || !std::isfinite(*video.targetSizeMb) || *video.targetSizeMb <= 0.0))
            return QStringLiteral("The target size must be a number of megabytes greater than 0");
        break;
    }
    // The limit applies to the frame that is encoded, so a chosen resolution counts before the
    // input's own size. A width or height of 0 means the size is not known and is not refused:
    // 1920×48 is turned down, 0×0 passes.
    if (video.codec == VideoCodec::av1 && video.hwAccel == HardwareAccel::none) {
        const int width = video.resolution ? video.resolution->width : input.video->width;
        const int height = video.resolution ? video.resolution->height : input.video->height;
        if (width > 0 && height > 0 && (width < 64 || height < 64))
            return QStringLiteral("The AV1 encoder needs a frame of at least 64×64 pixels, not %1×%2")
                .arg(width)
                .arg(height);
    }
    return std::nullopt;
}

std::optional<QString> checkAudio(const ConvertSettings &settings, const MediaInfo &input)
{
    const ContainerFormat format = settings.outputFormat;
    const AudioSettings &audio = settings.audioSettings;
    // Also what makes audioStreams.front() below valid. Only the first audio stream is judged.
    if (!input.hasAudio() || audio.removeAudio)
        return std::nullopt;
    const bool copied = audio.copyStream || audio.codec == AudioCodec::copy;
    if (copied) {
        const auto source = audioCodecFromStreamName(input.audioStreams.front().codecName);
        if (source && !fits(format, *source))
            return audioRefusal(format, *source, true);
        return std::nullopt;
    }
    if (!fits(format, audio.codec))
        return audioRefusal(format, audio.codec, false);
    return std::nullopt;
}

} // namespace

namespace recipecheck {

std::optional<QString> refusal(const ConvertSettings &settings, const MediaInfo &input)
{
    const ContainerFormat format = settings.outputFormat;
    // Video needs three things at once: settings for it, a container that takes it and a stream in
    // the input. checkVideo() relies on the first.
    const bool videoOut = settings.videoSettings && takesVideo(format) && input.video;
    const bool audioOut = takesAudio(format) && input.hasAudio() && !settings.audioSettings.removeAudio;
    if (!videoOut && !audioOut) {
        if (format == ContainerFormat::gif)
            return QStringLiteral("The input has no video to make a GIF of");
        if (!takesVideo(format))
            return QStringLiteral("The input has no audio to put in %1 output").arg(displayName(format));
        return QStringLiteral("The input has no video or audio stream to convert");
    }
    // With faults in both streams, the video's is the one reported.
    if (videoOut) {
        if (auto refused = checkVideo(settings, input))
            return refused;
    }
    if (audioOut && format != ContainerFormat::gif) {
        if (auto refused = checkAudio(settings, input))
            return refused;
    }
    return std::nullopt;
}

namespace {
// The streams are default-constructed: they say that a stream is there and nothing about it.
MediaInfo inputWith(bool video, bool audio)
{
    MediaInfo input;
    if (video)
        input.video = VideoStreamInfo{};
    if (audio)
        input.audioStreams << AudioStreamInfo{};
    return input;
}
} // namespace

MediaInfo anyMediaInput()
{
    return inputWith(true, true);
}

bool dependsOnInput(const ConvertSettings &settings)
{
    const ContainerFormat format = settings.outputFormat;
    if (settings.videoSettings && takesVideo(format) && format != ContainerFormat::gif) {
        const VideoSettings &video = *settings.videoSettings;
        if (video.copyStream || video.codec == VideoCodec::copy)
            return true; // the copied codec must fit the container
        // With a resolution set, the 64-pixel check gives the same answer for any input, so this
        // case does not count.
        if (video.codec == VideoCodec::av1 && video.hwAccel == HardwareAccel::none && !video.resolution)
            return true; // the input's frame must be large enough
    }
    const AudioSettings &audio = settings.audioSettings;
    if (takesAudio(format) && format != ContainerFormat::gif && !audio.removeAudio
        && (audio.copyStream || audio.codec == AudioCodec::copy))
        return true;
    // What is left reads only which kinds of stream the input has.
    const auto both = refusal(settings, inputWith(true, true));
    // Tries the three mixes of streams an input can have. H.264 with AAC in MP4 is accepted for
    // all of them, so the answer is false. With the audio removed, an input holding only audio is
    // refused while the others pass, so it is true.
    return refusal(settings, inputWith(true, false)) != both || refusal(settings, inputWith(false, true)) != both;
}

} // namespace recipecheck
