#include "engine/ffmpeg/ffmpeg_command_builder.h"

#include "base/platform/tool_argument.h"
#include "base/support/debug_log.h"
#include "engine/ffmpeg/encoder_options.h"
#include "models/convert_settings.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// How FFmpeg 5.1 times video frames for a container when left to choose: MP4 and MOV at a
// constant rate, the others (Matroska, WebM, AVI, MPEG-TS, FLV) as the frames come.
QString frameTiming(ContainerFormat format)
{
    return format == ContainerFormat::mp4 || format == ContainerFormat::mov ? QStringLiteral("cfr")
                                                                            : QStringLiteral("vfr");
}
QString number(qint64 value)
{
    return QString::number(value);
}
} // namespace

QString formatArgumentList(const QStringList &arguments)
{
    return QLatin1Char('[') + arguments.join(QStringLiteral(", ")) + QLatin1Char(']');
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setInput(const QString &path)
{
    m_inputs = QStringList{toolPathArgument(path)};
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setOutput(const QString &path)
{
    m_output = toolPathArgument(path);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setVideoCodec(const QString &encoder)
{
    m_videoOptions << QStringLiteral("-c:v") << encoder;
    m_videoEncoder = encoder;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setCrf(int crf)
{
    m_videoOptions << QStringLiteral("-crf") << number(crf);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setVideoBitrate(qint64 bitsPerSecond)
{
    m_videoOptions << QStringLiteral("-b:v") << number(bitsPerSecond);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setMaxBitrate(qint64 bitsPerSecond)
{
    m_videoOptions << QStringLiteral("-maxrate") << number(bitsPerSecond);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setBufferSize(qint64 bits)
{
    m_videoOptions << QStringLiteral("-bufsize") << number(bits);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setPreset(const QString &preset)
{
    m_videoOptions << QStringLiteral("-preset") << preset;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::addScaleFilter(int width, int height)
{
    m_filterOptions << QStringLiteral("scale=%1:%2").arg(width).arg(height);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::enableFastStart()
{
    m_outputOptions << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setAudioCodec(const QString &encoder)
{
    m_audioOptions << QStringLiteral("-c:a") << encoder;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setAudioBitrate(qint64 bitsPerSecond)
{
    m_audioOptions << QStringLiteral("-b:a") << number(bitsPerSecond);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setAudioChannels(int channels)
{
    m_audioOptions << QStringLiteral("-ac") << number(channels);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applyVideoSettings(const VideoSettings &v)
{
    debugLog("FFmpegCommandBuilder.applyVideoSettings",
             QStringLiteral("codec: %1, qualityMode: %2, crf: %3, bitrate: %4, hwAccel: %5, "
                            "preset: %6, resolution: %7, copyStream: %8")
                 .arg(enumText(v.codec), enumText(v.qualityMode))
                 .arg(v.crf)
                 .arg(v.bitrate ? number(*v.bitrate) : QStringLiteral("null"), enumText(v.hwAccel), enumText(v.preset),
                      v.resolution ? v.resolution->toString() : QStringLiteral("null"),
                      v.copyStream ? QStringLiteral("true") : QStringLiteral("false")));
    // The "copy" codec is copy mode whichever way it was chosen: a copied stream takes no rate
    // control, and a scale filter with a copied stream makes FFmpeg refuse the whole run.
    if (v.copyStream || v.codec == VideoCodec::copy) {
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("copy mode: -c:v copy"));
        setVideoCodec(QStringLiteral("copy"));
        return *this;
    }
    const QString encoderName = getHwEncoder(v.codec, v.hwAccel);
    const auto family = encoderoptions::familyOf(encoderName);
    debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("encoder: ") + encoderName);
    setVideoCodec(encoderName);
    m_inputOptions << encoderoptions::deviceOptions(encoderName);
    m_uploadFilters = encoderoptions::uploadFilters(encoderName);
    m_videoOptions << encoderoptions::fixed(family);

    switch (v.qualityMode) {
    case QualityMode::crf:
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("rate control: crf %1").arg(v.crf));
        m_videoOptions << encoderoptions::constantQuality(family, v.crf);
        break;
    case QualityMode::bitrate:
        if (v.bitrate) {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: bitrate %1").arg(*v.bitrate));
            m_videoOptions << encoderoptions::averageBitrate(family, *v.bitrate);
        } else {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: bitrate mode without a bitrate, nothing added"));
        }
        break;
    case QualityMode::targetSize:
        if (v.bitrate) {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: target size, bitrate %1").arg(*v.bitrate));
            m_videoOptions << encoderoptions::plainBitrate(family, *v.bitrate);
        } else {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: target size without a bitrate, nothing added"));
        }
        break;
    }

    if (v.hwAccel == HardwareAccel::none) {
        const QStringList speed = encoderoptions::speed(family, v.preset);
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("speed: ") + speed.join(QLatin1Char(' ')));
        m_videoOptions << speed;
    } else {
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("hardware encoder: no preset"));
    }
    if (v.resolution) {
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("scale: ") + v.resolution->toString());
        addScaleFilter(v.resolution->width, v.resolution->height);
    }
    enableFastStart();
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applySizeCap(const VideoSettings &v, qint64 maxRate, qint64 bufferSize)
{
    const auto family = encoderoptions::familyOf(v.encoderName());
    m_videoOptions << encoderoptions::cappedQuality(family, v.crf, maxRate, bufferSize);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applySizeRate(const VideoSettings &v, qint64 rate)
{
    m_videoOptions << encoderoptions::plainBitrate(encoderoptions::familyOf(v.encoderName()), rate);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::setPass(int pass, const QString &logPrefix)
{
    m_passOptions = encoderoptions::passOptions(encoderoptions::familyOf(m_videoEncoder), pass, logPrefix);
    m_analysisPass = pass == 1;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::useGifPalette(bool palette)
{
    m_gifPalette = palette;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applyAudioSettings(const AudioSettings &a)
{
    debugLog("FFmpegCommandBuilder.applyAudioSettings",
             QStringLiteral("codec: %1, bitrate: %2, channels: %3, copyStream: %4")
                 .arg(enumText(a.codec))
                 .arg(a.bitrate)
                 .arg(a.channels ? number(*a.channels) : QStringLiteral("null"),
                      a.copyStream ? QStringLiteral("true") : QStringLiteral("false")));
    if (a.copyStream || a.codec == AudioCodec::copy) {
        setAudioCodec(QStringLiteral("copy"));
        return *this;
    }
    setAudioCodec(encoder(a.codec));
    // Lossless codecs ignore a bitrate; Opus takes at most 256 kbit/s per stream.
    if (a.bitrate > 0 && !quorvel::isLossless(a.codec))
        setAudioBitrate(a.codec == AudioCodec::opus ? std::clamp<qint64>(a.bitrate, 6'000, 256'000) : a.bitrate);
    if (a.channels)
        setAudioChannels(*a.channels);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applyConvertSettings(const ConvertSettings &settings)
{
    const ContainerFormat format = settings.outputFormat;
    m_frameTiming = frameTiming(format);
    const bool video = settings.videoSettings && quorvel::takesVideo(format);
    debugLog("FFmpegCommandBuilder.applyConvertSettings",
             QStringLiteral("outputFormat: %1, video: %2, audio: %3")
                 .arg(enumText(format), video ? settings.videoSettings->toString() : QStringLiteral("none (-vn)"),
                      settings.audioSettings.toString()));
    if (format == ContainerFormat::gif) {
        applyGif(settings.videoSettings.value_or(VideoSettings::standard()));
        return *this;
    }
    // A container without video never gets a video stream, whatever the video settings say:
    // MP3, FLAC and OGG refuse one, and M4A would silently take an H.264 stream.
    if (video)
        applyVideoSettings(*settings.videoSettings);
    else
        m_videoOptions << QStringLiteral("-vn");
    applyAudioSettings(settings.audioSettings);

    // Players on Apple systems read H.265 in MP4 and MOV only under the hvc1 tag.
    if (video && (format == ContainerFormat::mp4 || format == ContainerFormat::mov)
        && settings.videoSettings->encoderName() != QLatin1String("copy")
        && settings.videoSettings->codec == VideoCodec::h265)
        m_videoOptions << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    // FFmpeg 5.1 still calls FLAC in MP4 experimental and refuses it without this.
    const bool flacAudio = !settings.audioSettings.copyStream && settings.audioSettings.codec == AudioCodec::flac;
    if (format == ContainerFormat::mp4 && flacAudio)
        m_outputOptions << QStringLiteral("-strict") << QStringLiteral("experimental");
    return *this;
}

void FFmpegCommandBuilder::applyGif(const VideoSettings &v)
{
    QStringList filters;
    if (v.resolution)
        filters << QStringLiteral("scale=%1:%2").arg(v.resolution->width).arg(v.resolution->height);
    // One palette made for the whole clip looks far better than the fixed 8-bit colours, but it
    // holds every frame until the end, so only short clips get it.
    if (m_gifPalette)
        filters << QStringLiteral("split[a][b];[a]palettegen[p];[b][p]paletteuse");
    debugLog(
        "FFmpegCommandBuilder.applyGif",
        QStringLiteral("gif encoder, palette: %1").arg(m_gifPalette ? QStringLiteral("yes") : QStringLiteral("no")));
    m_filterOptions << filters;
    setVideoCodec(QStringLiteral("gif"));
    m_audioOptions << QStringLiteral("-an");
}

FFmpegCommandBuilder &FFmpegCommandBuilder::enableProgress()
{
    m_progressEnabled = true;
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::keepExistingOutput()
{
    m_keepExistingOutput = true;
    return *this;
}

QStringList FFmpegCommandBuilder::build() const
{
    QStringList args{QStringLiteral("-hide_banner"),
                     m_keepExistingOutput ? QStringLiteral("-n") : QStringLiteral("-y")};
    args << m_inputOptions;
    for (const QString &input : m_inputs)
        args << QStringLiteral("-i") << input;
    if (const QStringList filters = m_filterOptions + m_uploadFilters; !filters.isEmpty())
        args << QStringLiteral("-vf") << filters.join(QLatin1Char(','));
    args << m_videoOptions << m_passOptions;
    // Left to itself FFmpeg times the analysis pass's frames as they come (the null muxer)
    // and the encode's as its container does: MP4 repeats and drops frames to a constant rate.
    // A variable-rate clip, or video that starts after the sound, then gives the second pass
    // frames the first never saw, and the encoder fails or uses wrong statistics. Both passes
    // are told the container's own timing.
    if (!m_passOptions.isEmpty())
        args << QStringLiteral("-fps_mode:v") << m_frameTiming;
    // The analysis pass only reads the video: its statistics are the result, and the null
    // muxer writes nothing anywhere.
    if (m_analysisPass)
        args << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn");
    else
        args << m_audioOptions << m_subtitleOptions << m_outputOptions;
    if (m_progressEnabled)
        args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-stats_period")
             << QStringLiteral("0.5");
    if (m_analysisPass)
        args << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    else if (m_output)
        args << *m_output;
    debugLog("FFmpegCommandBuilder.build", QStringLiteral("Final args: ") + formatArgumentList(args));
    return args;
}
