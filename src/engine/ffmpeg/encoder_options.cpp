#include "engine/ffmpeg/encoder_options.h"

#include "base/platform/render_device.h"
#include "models/enum_attributes.h"

#include <algorithm>
#include <cmath>

namespace encoderoptions {

namespace {
constexpr int kTwoPassX264Threads = 8;

QString number(qint64 value)
{
    return QString::number(value);
}

// Brings a rate into the range from 1 to the family's ceiling. A rate of 0 or less becomes 1, so a
// computed zero can't reach the command line, where FFmpeg would take it as no rate set.
qint64 clampRate(Family family, qint64 rate)
{
    const qint64 ceiling = family == Family::svtAv1 ? kSvtAv1MaxRate : kMaxRateOption;
    return std::clamp<qint64>(rate, 1, ceiling);
}
} // namespace

Family familyOf(const QString &encoder)
{
    if (encoder == QLatin1String("libx264"))
        return Family::x264;
    if (encoder == QLatin1String("libx265"))
        return Family::x265;
    if (encoder == QLatin1String("libsvtav1"))
        return Family::svtAv1;
    if (encoder == QLatin1String("libvpx-vp9"))
        return Family::vpx;
    if (encoder == QLatin1String("prores_ks"))
        return Family::prores;
    if (encoder == QLatin1String("copy"))
        return Family::copy;
    // Hardware encoders are named codec first, so the suffix decides: h264_nvenc and hevc_nvenc
    // both land here.
    for (const char *hardware : {"_nvenc", "_qsv", "_amf", "_videotoolbox", "_vaapi"}) {
        if (encoder.endsWith(QLatin1String(hardware)))
            return Family::hardware;
    }
    // An unrecognised encoder still gets the common options, such as -preset and -crf, from the
    // functions below.
    return Family::other;
}

QStringList deviceOptions(const QString &encoder)
{
    // Only VAAPI needs a device named on the command line; the caller gets an empty list for the
    // rest.
    if (!encoder.endsWith(QLatin1String("_vaapi")))
        return {};
    return {QStringLiteral("-vaapi_device"), platform::renderDevice()};
}

QStringList uploadFilters(const QString &encoder)
{
    if (!encoder.endsWith(QLatin1String("_vaapi")))
        return {};
    // VAAPI encoders read frames from GPU memory. The conversion has to come before the upload,
    // because hwupload sends frames in the format they arrive in.
    return {QStringLiteral("format=nv12"), QStringLiteral("hwupload")};
}

// SVT-AV1 numbers its presets, with higher numbers faster. The steps are uneven: 6 and 3 are
// skipped, so slow and veryslow each drop by two.
int svtAv1Preset(EncodingPreset preset)
{
    switch (preset) {
    case EncodingPreset::ultrafast:
        return 12;
    case EncodingPreset::superfast:
        return 11;
    case EncodingPreset::veryfast:
        return 10;
    case EncodingPreset::faster:
        return 9;
    case EncodingPreset::fast:
        return 8;
    case EncodingPreset::medium:
        return 7;
    case EncodingPreset::slow:
        return 5;
    case EncodingPreset::slower:
        return 4;
    case EncodingPreset::veryslow:
        return 2;
    }
    // Same as medium, for a value outside the enumerators.
    return 7;
}

QStringList fixed(Family family)
{
    if (family == Family::prores) // ProRes 422 HQ, the usual editing intermediate
        return {QStringLiteral("-profile:v"), QStringLiteral("3"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv422p10le")};
    return {};
}

QStringList speed(Family family, EncodingPreset preset)
{
    switch (family) {
    case Family::x264:
    case Family::x265:
    case Family::other:
        return {QStringLiteral("-preset"), quorvel::ffmpegName(preset)};
    case Family::svtAv1:
        return {QStringLiteral("-preset"), number(svtAv1Preset(preset))};
    case Family::vpx: {
        // libvpx's "good" deadline spans cpu-used 0 (best) to 5; the two fastest presets go to
        // the realtime deadline, which is several times faster again.
        const int level = quorvel::speedLevel(preset); // 1 fastest … 9 slowest
        if (level <= 2)
            return {QStringLiteral("-deadline"), QStringLiteral("realtime"), QStringLiteral("-cpu-used"),
                    number(level == 1 ? 8 : 7),  QStringLiteral("-row-mt"),  QStringLiteral("1")};
        // Level 3 gives 5, level 5 gives 3 and level 8 gives 0; level 9 would give -1 and is held
        // at 0.
        const int cpuUsed = std::clamp(8 - level, 0, 5);
        return {QStringLiteral("-deadline"), QStringLiteral("good"), QStringLiteral("-cpu-used"), number(cpuUsed),
                QStringLiteral("-row-mt"),   QStringLiteral("1")};
    }
    case Family::prores:
    case Family::hardware:
    case Family::copy:
        return {};
    }
    return {};
}

QStringList constantQuality(Family family, int crf)
{
    switch (family) {
    case Family::prores:
    case Family::copy:
        return {};
    case Family::vpx:
        // Without "-b:v 0" libvpx would treat the default bitrate as a ceiling.
        return {QStringLiteral("-crf"), number(crf), QStringLiteral("-b:v"), QStringLiteral("0")};
    default:
        return {QStringLiteral("-crf"), number(crf)};
    }
}

QStringList averageBitrate(Family family, qint64 bitsPerSecond)
{
    if (family == Family::prores || family == Family::copy)
        return {};
    const qint64 rate = clampRate(family, bitsPerSecond);
    // The peak is half as much again as the average, and the buffer holds two seconds at the
    // average: 4000000 bit/s gives 6000000 and 8000000 while the ceilings allow it. An average
    // already at its ceiling gets a peak equal to it.
    const qint64 maxRate = clampRate(family, std::llround(static_cast<double>(rate) * 1.5));
    const qint64 buffer = std::min<qint64>(rate * 2, kMaxRateOption);
    return {QStringLiteral("-b:v"),     number(rate),  QStringLiteral("-maxrate"), number(maxRate),
            QStringLiteral("-bufsize"), number(buffer)};
}

QStringList plainBitrate(Family family, qint64 bitsPerSecond)
{
    if (family == Family::prores || family == Family::copy)
        return {};
    // No peak or buffer goes with the average, so the encoder is left to spread the bits itself.
    return {QStringLiteral("-b:v"), number(clampRate(family, bitsPerSecond))};
}

QStringList cappedQuality(Family family, int crf, qint64 maxRate, qint64 bufferSize)
{
    // Both values are clamped before the switch, so each family below works with numbers in range.
    const qint64 rate = clampRate(family, maxRate);
    const qint64 buffer = std::clamp<qint64>(bufferSize, 1, kMaxRateOption);
    switch (family) {
    case Family::prores:
    case Family::copy:
        return {};
    case Family::vpx:
        // libvpx takes a ceiling only together with a bitrate: constrained quality.
        return {QStringLiteral("-crf"),     number(crf),  QStringLiteral("-b:v"),     number(rate),
                QStringLiteral("-maxrate"), number(rate), QStringLiteral("-bufsize"), number(buffer)};
    // The buffer size is dropped for this family; only the ceiling is passed on.
    case Family::svtAv1:
        return {QStringLiteral("-crf"), number(crf), QStringLiteral("-maxrate"), number(rate)};
    default:
        return {QStringLiteral("-crf"),     number(crf),   QStringLiteral("-maxrate"), number(rate),
                QStringLiteral("-bufsize"), number(buffer)};
    }
}

bool hasTwoPass(Family family)
{
    // passOptions relies on this list too: a family added here gets the generic -pass options
    // there.
    return family == Family::x264 || family == Family::x265 || family == Family::vpx;
}

QStringList passOptions(Family family, int pass, const QString &logPrefix)
{
    if (family == Family::x265) {
        // FFmpeg 5.1 hands -pass to libx265 no further; x265 takes it among its own parameters,
        // where ':' and '=' separate them, so the path has those characters escaped.
        QString escaped;
        for (const QChar c : logPrefix) {
            if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('=') || c == QLatin1Char('\''))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        return {QStringLiteral("-x265-params"), QStringLiteral("pass=%1:stats=%2").arg(pass).arg(escaped)};
    }
    if (!hasTwoPass(family))
        return {};
    QStringList options{QStringLiteral("-pass"), number(pass), QStringLiteral("-passlogfile"), logPrefix};
    // x264 starts one and a half frame threads per core; each frame in flight is encoded
    // before the rate control learns what the frames before it cost, and with twenty of them
    // a short clip ends a third over its size, or twice over when aimed lower. Eight keep both
    // passes within a few per cent and still fill most machines.
    if (family == Family::x264)
        options << QStringLiteral("-threads") << number(kTwoPassX264Threads);
    return options;
}

} // namespace encoderoptions
