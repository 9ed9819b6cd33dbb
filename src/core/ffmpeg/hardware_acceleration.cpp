/*
 * Asks the FFmpeg command which hardware codecs it was built with, and turns the answer into
 * flags. detect() finds the FFmpeg path, runs the encoder listing and then the decoder listing
 * through one shared process runner, and hands both name lists to fromLists(). A finished result
 * is stored in the detector, so later calls return a copy without starting a process.
 */
#include "core/ffmpeg/hardware_acceleration.h"

#include "core/process/platform_paths.h"
#include "core/process/process_manager.h"
#include "core/support/debug_log.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

constexpr std::chrono::seconds kListTimeout{10};

bool anyContains(const QStringList &names, QLatin1String part)
{
    for (const QString &name : names) {
        if (name.contains(part))
            return true;
    }
    return false;
}

// Parameters are taken by value because the coroutine frame must own them while the process runs.
// A failed listing gives an empty list, which fromLists() reads as no hardware support.
QCoro::Task<QStringList> listCodecs(ProcessManager *runner, QString ffmpeg, QString which)
{
    QStringList arguments{QStringLiteral("-hide_banner"), which};
    const ProcessResult result = co_await runner->run(ffmpeg, arguments, kListTimeout);
    if (result.exitCode != 0) {
        debugLog(QStringLiteral("[HardwareAccelerationDetector.detect] %1 failed: %2").arg(which, result.stderrText));
        co_return QStringList();
    }
    co_return HardwareAccelerationDetector::parseCodecList(result.stdoutText);
}

} // namespace

HardwareCapabilities HardwareCapabilities::fromLists(QStringList encoderNames, QStringList decoderNames)
{
    HardwareCapabilities caps;
    caps.hasNvenc = anyContains(encoderNames, QLatin1String("nvenc"));
    // NVIDIA's decoders carry "cuvid" in their names (h264_cuvid), not "nvdec", and this is the
    // one flag read from the decoder list.
    caps.hasNvdec = anyContains(decoderNames, QLatin1String("cuvid"));
    caps.hasQsv = anyContains(encoderNames, QLatin1String("qsv"));
    caps.hasAmf = anyContains(encoderNames, QLatin1String("amf"));
    caps.hasVideoToolbox = anyContains(encoderNames, QLatin1String("videotoolbox"));
    caps.hasVaapi = anyContains(encoderNames, QLatin1String("vaapi"));
    // The lists are moved only after the flags have been read from them; moving earlier would
    // leave anyContains() nothing to search.
    caps.encoders = std::move(encoderNames);
    caps.decoders = std::move(decoderNames);
    return caps;
}

QString HardwareCapabilities::toString() const
{
    QStringList found;
    if (hasNvenc)
        found << QStringLiteral("NVENC");
    if (hasQsv)
        found << QStringLiteral("QSV");
    if (hasAmf)
        found << QStringLiteral("AMF");
    if (hasVideoToolbox)
        found << QStringLiteral("VideoToolbox");
    if (hasVaapi)
        found << QStringLiteral("VA-API");
    return QStringLiteral("HardwareCapabilities(%1)")
        .arg(found.isEmpty() ? QStringLiteral("none") : found.join(QStringLiteral(", ")));
}

HardwareAccelerationDetector::HardwareAccelerationDetector(QObject *parent)
    : QObject(parent)
    , m_runner(new ProcessManager(this))
{
}

QStringList HardwareAccelerationDetector::parseCodecList(const QString &output)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList names;
    bool pastSeparator = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // The legend above the separator has lines such as "V..... = Video", whose second column
        // would be taken for a codec named "=". Without a separator the result is empty.
        if (!pastSeparator) {
            pastSeparator = line.contains(QLatin1String("------"));
            continue;
        }
        // Trimming comes before splitting: the leading blank would otherwise make an empty first
        // part and shift the columns. " V....D h264_nvenc NVIDIA" gives "V....D" and then
        // "h264_nvenc", the name kept.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QStringList parts = trimmed.split(blanks);
        if (parts.size() >= 2)
            names << parts[1];
    }
    return names;
}

QCoro::Task<HardwareCapabilities> HardwareAccelerationDetector::detect()
{
    if (m_capabilities)
        co_return HardwareCapabilities(*m_capabilities);
    // The detector may be destroyed during any co_await below, so the guard is tested after each
    // one before a member is touched.
    QPointer guard(this);
    const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
    // Nothing is stored when FFmpeg is not found, so a later call searches again.
    if (!guard || !ffmpeg)
        co_return HardwareCapabilities{};
    QStringList encoders = co_await listCodecs(m_runner, *ffmpeg, QStringLiteral("-encoders"));
    if (!guard)
        co_return HardwareCapabilities{};
    QStringList decoders = co_await listCodecs(m_runner, *ffmpeg, QStringLiteral("-decoders"));
    if (!guard)
        co_return HardwareCapabilities{};
    m_capabilities = HardwareCapabilities::fromLists(std::move(encoders), std::move(decoders));
    debugLog(QStringLiteral("[HardwareAccelerationDetector.detect] ") + m_capabilities->toString());
    co_return HardwareCapabilities(*m_capabilities);
}
