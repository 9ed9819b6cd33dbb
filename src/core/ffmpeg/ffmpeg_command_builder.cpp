/*
 * Collects conversion settings into separate option lists and joins them, in the order FFmpeg
 * expects, into one argument list. The apply methods translate whole settings objects by calling
 * the small setters, and build puts the groups together without changing the builder. Input and
 * output replace their earlier value, while the other options that carry a value append to their
 * group, so calling such a setter twice writes the option twice. Each setter returns the builder
 * for chaining. The result is a list of separate arguments, not a shell command line.
 */
#include "core/ffmpeg/ffmpeg_command_builder.h"

#include "core/platform/tool_argument.h"
#include "core/support/debug_log.h"
#include "models/convert_settings.h"
#include "models/enum_attributes.h"

#include <cmath>

namespace {
// Takes qint64 so that bitrates beyond the int range keep their value; smaller ints such as the
// CRF widen without loss. QString::number ignores the locale, so 2500000 never gains group
// separators that FFmpeg could not read.
QString number(qint64 value)
{
    return QString::number(value);
}
} // namespace

// Meant for reading in a log, such as "[-y, -i, a.mp4]". Nothing is quoted, so an argument that
// itself contains ", " looks like two.
QString formatArgumentList(const QStringList &arguments)
{
    return QLatin1Char('[') + arguments.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Assigns a fresh one-element list, so a second call replaces the first input instead of adding
// another "-i".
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

// Encoders that honour "-maxrate" need "-bufsize" beside it to enforce the limit, so callers set
// the two together.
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

// Filters are kept apart from the video options because FFmpeg takes one "-vf" per output stream;
// build joins them with commas, and they run in the order they were added.
FFmpegCommandBuilder &FFmpegCommandBuilder::addScaleFilter(int width, int height)
{
    m_filterOptions << QStringLiteral("scale=%1:%2").arg(width).arg(height);
    return *this;
}

// Makes FFmpeg move the MP4 index to the front of the file once encoding ends, so playback can
// begin before the whole file has loaded.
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

// Appends in a fixed order: encoder, rate control, preset, scale filter, fast start. It adds to
// what is already there, so call it once per builder.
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
    // Copied packets are never decoded, so FFmpeg cannot filter them or change their rate.
    // Returning here keeps the quality, preset and scale settings, and fast start too, out of the
    // command.
    if (v.copyStream) {
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("copy mode: -c:v copy"));
        setVideoCodec(QStringLiteral("copy"));
        return *this;
    }
    const QString encoderName = getHwEncoder(v.codec, v.hwAccel);
    debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("encoder: ") + encoderName);
    setVideoCodec(encoderName);

    // Exactly one kind of rate control is written. Both bitrate modes tolerate an absent bitrate
    // by adding nothing, which leaves the rate to the encoder's default.
    switch (v.qualityMode) {
    case QualityMode::crf:
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("rate control: crf %1").arg(v.crf));
        setCrf(v.crf);
        break;
    case QualityMode::bitrate:
        if (v.bitrate) {
            const qint64 b = *v.bitrate;
            // Peaks may reach one and a half times the average, and the buffer holds two seconds
            // at the average rate. For b = 2000001 the product 3000001.5 rounds up to a maxrate of
            // 3000002, and the bufsize is 4000002.
            const qint64 maxRate = std::llround(static_cast<double>(b) * 1.5);
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: bitrate %1, maxrate %2, bufsize %3").arg(b).arg(maxRate).arg(b * 2));
            setVideoBitrate(b).setMaxBitrate(maxRate).setBufferSize(b * 2);
        } else {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: bitrate mode without a bitrate, nothing added"));
        }
        break;
    case QualityMode::targetSize:
        if (v.bitrate) {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: target size, bitrate %1").arg(*v.bitrate));
            // Only the average rate is set here; unlike bitrate mode, no peak limit or buffer size
            // goes with it.
            setVideoBitrate(*v.bitrate);
        } else {
            debugLog("FFmpegCommandBuilder.applyVideoSettings",
                     QStringLiteral("rate control: target size without a bitrate, nothing added"));
        }
        break;
    }

    // Preset names are written only for software encoding, since hardware encoders have preset
    // names of their own and may reject these.
    if (v.hwAccel == HardwareAccel::none) {
        debugLog("FFmpegCommandBuilder.applyVideoSettings", QStringLiteral("preset: ") + ffmpegName(v.preset));
        setPreset(ffmpegName(v.preset));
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

FFmpegCommandBuilder &FFmpegCommandBuilder::applyAudioSettings(const AudioSettings &a)
{
    debugLog("FFmpegCommandBuilder.applyAudioSettings",
             QStringLiteral("codec: %1, bitrate: %2, channels: %3, copyStream: %4")
                 .arg(enumText(a.codec))
                 .arg(a.bitrate)
                 .arg(a.channels ? number(*a.channels) : QStringLiteral("null"),
                      a.copyStream ? QStringLiteral("true") : QStringLiteral("false")));
    if (a.copyStream) {
        setAudioCodec(QStringLiteral("copy"));
        return *this;
    }
    // A bitrate of zero or less, or an absent channel count, adds no option, so FFmpeg chooses the
    // value itself.
    setAudioCodec(encoder(a.codec));
    if (a.bitrate > 0)
        setAudioBitrate(a.bitrate);
    if (a.channels)
        setAudioChannels(*a.channels);
    return *this;
}

FFmpegCommandBuilder &FFmpegCommandBuilder::applyConvertSettings(const ConvertSettings &settings)
{
    debugLog("FFmpegCommandBuilder.applyConvertSettings",
             QStringLiteral("outputFormat: %1, video: %2, audio: %3")
                 .arg(enumText(settings.outputFormat),
                      settings.videoSettings ? settings.videoSettings->toString() : QStringLiteral("none (-vn)"),
                      settings.audioSettings.toString()));
    // Absent video settings mean audio-only output: "-vn" stops FFmpeg from picking a video
    // stream, such as cover art, by default. The audio settings are applied either way.
    if (settings.videoSettings)
        applyVideoSettings(*settings.videoSettings);
    else
        m_videoOptions << QStringLiteral("-vn");
    applyAudioSettings(settings.audioSettings);
    return *this;
}

// Sets a flag rather than appending, so repeated calls still give one set of progress options.
FFmpegCommandBuilder &FFmpegCommandBuilder::enableProgress()
{
    m_progressEnabled = true;
    return *this;
}

// FFmpeg applies options to the next file named on the command line, so input options must precede
// "-i" and the encoding options must stand between the inputs and the output path, which comes
// last. "-y" overwrites an existing output without asking; a prompt would leave the run waiting
// for an answer.
QStringList FFmpegCommandBuilder::build() const
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-y")};
    args << m_inputOptions;
    for (const QString &input : m_inputs)
        args << QStringLiteral("-i") << input;
    if (!m_filterOptions.isEmpty())
        args << QStringLiteral("-vf") << m_filterOptions.join(QLatin1Char(','));
    args << m_videoOptions << m_audioOptions << m_subtitleOptions << m_outputOptions;
    // Sends machine-readable key=value progress to standard output twice a second, apart from the
    // log text on standard error.
    if (m_progressEnabled)
        args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-stats_period")
             << QStringLiteral("0.5");
    if (m_output)
        args << *m_output;
    debugLog("FFmpegCommandBuilder.build", QStringLiteral("Final args: ") + formatArgumentList(args));
    return args;
}
