#include "cli/convert_options.h"

#include "models/enum_attributes.h"
#include "services/convert_presets.h"

#include <QRegularExpression>

const char *const kConvertUsage = R"(Usage: quorvel convert [OPTIONS] FILE...

  --preset NAME          smartphone, messenger, email, youtube, mp3Extract, flacExtract, lossless
  --format NAME          output container: mp4 mkv webm avi mov ts flv mp3 m4a flac wav ogg gif
  --video-codec NAME     h264 h265 h266 av1 vp9 prores copy
  --crf N                quality (0-51, lower is better)
  --video-bitrate BPS    video bitrate in bit/s (k and M suffixes allowed)
  --target-size MB       aim the output at this size
  --resolution WxH       output frame size
  --speed-preset NAME    ultrafast ... veryslow
  --hw NAME              none nvenc qsv amf videotoolbox
  --audio-codec NAME     aac mp3 opus flac wav ac3 eac3 vorbis copy
  --audio-bitrate BPS    audio bitrate in bit/s (k suffix allowed)
  --channels N           output audio channels
  --video-copy           copy the video stream as it is
  --audio-copy           copy the audio stream as it is
  --no-video             drop the video
  --output-dir DIR       write outputs here instead of beside each input
  --json                 print each task as JSON at the end
)";

namespace {

template<class E>
std::optional<E> enumArgument(const QString &value, QString &error, const char *option)
{
    if (const auto parsed = enumFromName<E>(value))
        return parsed;
    QStringList names;
    for (E candidate : enumValues<E>())
        names << enumName(candidate);
    error = QStringLiteral("%1: unknown value '%2' (one of: %3)").arg(QLatin1String(option), value, names.join(QLatin1Char(' ')));
    return std::nullopt;
}

std::optional<qint64> bitrateArgument(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
    const auto match = pattern.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    double number = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    if (unit == QLatin1String("k"))
        number *= 1000.0;
    else if (unit == QLatin1String("m"))
        number *= 1'000'000.0;
    if (!(number > 0.0) || number > 1e12)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The audio codec a container can actually hold, for a format chosen without a codec.
AudioCodec defaultAudioCodec(ContainerFormat format)
{
    switch (format) {
    case ContainerFormat::mp3:
        return AudioCodec::mp3;
    case ContainerFormat::flac:
        return AudioCodec::flac;
    case ContainerFormat::wav:
        return AudioCodec::wav;
    case ContainerFormat::ogg:
        return AudioCodec::vorbis;
    case ContainerFormat::webm:
        return AudioCodec::opus;
    default:
        return AudioCodec::aac;
    }
}

} // namespace

std::optional<ConvertOptions> parseConvertOptions(const QStringList &args, QString &error)
{
    ConvertOptions options;
    ConvertSettings &settings = options.settings;

    std::optional<ContainerFormat> format;
    std::optional<AudioCodec> audioCodec;
    std::optional<VideoCodec> videoCodec;
    bool videoTouched = false;
    bool noVideo = false;
    bool optionsEnded = false;

    VideoSettings video = VideoSettings::standard();
    AudioSettings audio;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            options.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const auto flag = [&](const char *name) { return arg == QLatin1String(name); };
        if (flag("--json")) {
            options.json = true;
            continue;
        }
        if (flag("--video-copy")) {
            video.copyStream = true;
            videoTouched = true;
            continue;
        }
        if (flag("--audio-copy")) {
            audio.copyStream = true;
            continue;
        }
        if (flag("--no-video")) {
            noVideo = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg + QStringLiteral(": a value is missing");
            return std::nullopt;
        }
        const QString value = args[++i];
        if (flag("--preset")) {
            const auto preset = enumArgument<ConvertPreset>(value, error, "--preset");
            if (!preset)
                return std::nullopt;
            const ConvertSettings recipe = toSettings(*preset);
            format = recipe.outputFormat;
            noVideo = !recipe.videoSettings;
            video = recipe.videoSettings.value_or(VideoSettings::standard());
            audio = recipe.audioSettings;
            audioCodec = audio.codec;
            videoTouched = recipe.videoSettings.has_value();
        } else if (flag("--format")) {
            if (!(format = enumArgument<ContainerFormat>(value, error, "--format")))
                return std::nullopt;
        } else if (flag("--video-codec")) {
            if (!(videoCodec = enumArgument<VideoCodec>(value, error, "--video-codec")))
                return std::nullopt;
            video.codec = *videoCodec;
            videoTouched = true;
        } else if (flag("--crf")) {
            bool ok = false;
            const int crf = value.toInt(&ok);
            if (!ok || crf < 0 || crf > 51) {
                error = QStringLiteral("--crf: expected a number from 0 to 51");
                return std::nullopt;
            }
            video.crf = crf;
            videoTouched = true;
        } else if (flag("--video-bitrate")) {
            const auto bitrate = bitrateArgument(value);
            if (!bitrate) {
                error = QStringLiteral("--video-bitrate: expected bits per second, such as 5000000 or 5M");
                return std::nullopt;
            }
            video.qualityMode = QualityMode::bitrate;
            video.bitrate = bitrate;
            videoTouched = true;
        } else if (flag("--target-size")) {
            bool ok = false;
            const double megabytes = value.toDouble(&ok);
            if (!ok || !(megabytes > 0.0)) {
                error = QStringLiteral("--target-size: expected a size in megabytes");
                return std::nullopt;
            }
            video.qualityMode = QualityMode::targetSize;
            video.targetSizeMb = megabytes;
            video.bitrate.reset();
            videoTouched = true;
        } else if (flag("--resolution")) {
            static const QRegularExpression size(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
            const auto match = size.match(value);
            if (!match.hasMatch() || match.captured(1).toInt() < 2 || match.captured(2).toInt() < 2) {
                error = QStringLiteral("--resolution: expected WIDTHxHEIGHT, such as 1280x720");
                return std::nullopt;
            }
            video.resolution = Resolution{match.captured(1).toInt(), match.captured(2).toInt()};
            videoTouched = true;
        } else if (flag("--speed-preset")) {
            const auto preset = enumArgument<EncodingPreset>(value, error, "--speed-preset");
            if (!preset)
                return std::nullopt;
            video.preset = *preset;
            videoTouched = true;
        } else if (flag("--hw")) {
            const auto accel = enumArgument<HardwareAccel>(value, error, "--hw");
            if (!accel)
                return std::nullopt;
            video.hwAccel = *accel;
            videoTouched = true;
        } else if (flag("--audio-codec")) {
            if (!(audioCodec = enumArgument<AudioCodec>(value, error, "--audio-codec")))
                return std::nullopt;
            audio.codec = *audioCodec;
        } else if (flag("--audio-bitrate")) {
            const auto bitrate = bitrateArgument(value);
            if (!bitrate) {
                error = QStringLiteral("--audio-bitrate: expected bits per second, such as 128000 or 128k");
                return std::nullopt;
            }
            audio.bitrate = *bitrate;
        } else if (flag("--channels")) {
            bool ok = false;
            const int channels = value.toInt(&ok);
            if (!ok || channels < 1 || channels > 16) {
                error = QStringLiteral("--channels: expected a number from 1 to 16");
                return std::nullopt;
            }
            audio.channels = channels;
        } else if (flag("--output-dir")) {
            options.outputDirectory = value;
        } else {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            return std::nullopt;
        }
    }

    settings.outputFormat = format.value_or(ContainerFormat::mp4);
    if (!audioCodec) {
        audio.codec = defaultAudioCodec(settings.outputFormat);
        if (audio.codec == AudioCodec::flac || audio.codec == AudioCodec::wav)
            audio.bitrate = 0;
    }
    settings.audioSettings = audio;
    // WebM holds only VP8/VP9/AV1 video.
    if (settings.outputFormat == ContainerFormat::webm && !videoCodec && video.codec == VideoCodec::h264)
        video.codec = VideoCodec::vp9;
    // An audio container gets no video unless video options ask for it explicitly.
    const bool dropVideo = noVideo || (isAudioOnly(settings.outputFormat) && !videoTouched);
    settings.videoSettings = dropVideo ? std::nullopt : std::optional<VideoSettings>(video);
    if (options.files.isEmpty()) {
        error = QStringLiteral("no input files");
        return std::nullopt;
    }
    return options;
}
