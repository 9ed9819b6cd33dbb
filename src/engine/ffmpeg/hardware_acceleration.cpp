/*
 * Finds out which FFmpeg encoders can be used on this machine, from FFmpeg's own codec lists and
 * from one-frame trial encodes. Names flow from encoderNames() into unusableReason(), which
 * settles what it can from the list and from remembered trials before it starts a trial;
 * verifyAccelerators() asks it about the platform's accelerators in turn. Answers are kept in
 * members and in text files tied to the FFmpeg binary. The detector may be destroyed while a
 * coroutine is suspended, so members are touched after a co_await only once a QPointer has shown
 * that it still exists.
 */
#include "engine/ffmpeg/hardware_acceleration.h"

#include "base/support/debug_log.h"
#include "engine/ffmpeg/encoder_options.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "models/enum_attributes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr std::chrono::seconds kListTimeout{10};

// A case-sensitive substring match: "h264_nvenc" and "hevc_nvenc" both answer to "nvenc".
bool anyContains(const QStringList &names, QLatin1String part)
{
    for (const QString &name : names) {
        if (name.contains(part))
            return true;
    }
    return false;
}

// The strings are taken by value because the coroutine's frame must own them across the
// suspension. A failed run and a listing without codecs both give an empty list, which callers
// read as "not known" rather than "no encoders".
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
    // NVIDIA's decoders carry "cuvid" in their names ("h264_cuvid"), so this flag comes from the
    // decoder list and the others from the encoder list.
    caps.hasNvdec = anyContains(decoderNames, QLatin1String("cuvid"));
    caps.hasQsv = anyContains(encoderNames, QLatin1String("qsv"));
    caps.hasAmf = anyContains(encoderNames, QLatin1String("amf"));
    caps.hasVideoToolbox = anyContains(encoderNames, QLatin1String("videotoolbox"));
    caps.hasVaapi = anyContains(encoderNames, QLatin1String("vaapi"));
    // The lists are moved from last, since the flags above are read out of them.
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

// The runner is a child of the detector and dies with it, so a coroutine that resumes after the
// detector's end must not use m_runner.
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
        if (!pastSeparator) {
            // The legend above the separator has lines such as "V..... = Video", whose second
            // column would otherwise be taken for a codec. Output without a separator gives no
            // names.
            pastSeparator = line.contains(QLatin1String("------"));
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // "V....D h264_nvenc NVIDIA NVENC H.264 encoder" splits into the flags, then the name at
        // index 1. Trimming first matters: a leading blank would make an empty first part and
        // shift the columns.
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
    QPointer guard(this);
    const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
    // This empty answer is not stored in m_capabilities, so a later call looks for FFmpeg again.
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

// The checks run from cheap to dear: the list, the encoder's family, trials in memory, trials on
// disk, then a new trial. An empty result covers both "works" and "could not be found out".
QCoro::Task<std::optional<QString>> HardwareAccelerationDetector::unusableReason(QString encoder)
{
    QPointer guard(this);
    // "copy" is FFmpeg's word for passing a stream through, not an encoder; the list lookup below
    // would report it as missing.
    if (encoder == QLatin1String("copy"))
        co_return std::nullopt;
    const QStringList encoders = co_await encoderNames();
    if (!guard || encoders.isEmpty())
        co_return std::nullopt;
    if (!encoders.contains(encoder))
        co_return QStringLiteral("This FFmpeg has no encoder '%1'").arg(encoder);
    if (encoderoptions::familyOf(encoder) != encoderoptions::Family::hardware)
        co_return std::nullopt;
    // Two levels of emptiness differ here: no entry means the encoder has not been tried, while an
    // entry holding nothing means its trial worked.
    if (const auto known = m_trials.constFind(encoder); known != m_trials.constEnd())
        co_return std::optional<QString>(known.value());

    const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
    if (!guard || !ffmpeg)
        co_return std::nullopt;
    // The file is read on the first question that gets this far, and the lookup is then repeated
    // because loading may have brought the answer. With no cache folder m_trialFile stays empty
    // and the path is asked for again next time.
    if (m_trialFile.isEmpty()) {
        const QString file = co_await cacheFileFor(*ffmpeg, QStringLiteral("trials"));
        if (!guard)
            co_return std::nullopt;
        loadTrials(file);
        if (const auto known = m_trials.constFind(encoder); known != m_trials.constEnd())
            co_return std::optional<QString>(known.value());
    }
    // The trial runs the encoder as a conversion would, device and upload included.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                          QStringLiteral("error")};
    arguments << encoderoptions::deviceOptions(encoder);
    // The picture comes from lavfi's colour source and the output goes to the null muxer, so a
    // trial needs no input file and leaves none behind.
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("color=s=256x256:d=0.1") << QStringLiteral("-frames:v") << QStringLiteral("1");
    // The filters go into one comma-joined chain, as FFmpeg applies a single -vf to an output
    // stream.
    if (const QStringList upload = encoderoptions::uploadFilters(encoder); !upload.isEmpty())
        arguments << QStringLiteral("-vf") << upload.join(QLatin1Char(','));
    arguments << QStringLiteral("-c:v") << encoder << QStringLiteral("-f") << QStringLiteral("null")
              << QStringLiteral("-");
    const ProcessResult result = co_await m_runner->run(*ffmpeg, arguments, m_trialTimeout);
    if (!guard)
        co_return std::nullopt;
    std::optional<QString> reason;
    if (result.exitCode != 0) {
        // The first line of the error output becomes the reason. When FFmpeg said nothing, the
        // exit code stands in, as in "(exit code 1)".
        const QString said = result.stderrText.trimmed().section(QLatin1Char('\n'), 0, 0);
        reason = QStringLiteral("The hardware encoder '%1' does not work on this machine (%2)")
                     .arg(encoder, said.isEmpty() ? QStringLiteral("exit code %1").arg(result.exitCode) : said);
    }
    debugLog("HardwareAccelerationDetector.unusableReason",
             encoder + QStringLiteral(": ") + reason.value_or(QStringLiteral("works")));
    m_trials.insert(encoder, reason);
    // Only the encoder's own refusal is an answer worth keeping; a trial that ran out of time
    // may have met a driver still waking up.
    if (result.timedOut)
        m_unsettledTrials.insert(encoder);
    // Saving comes after the unsettled mark, because saveTrials() leaves marked encoders out of
    // the file.
    saveTrials();
    co_return reason;
}

QString HardwareAccelerationDetector::trialEncoder(HardwareAccel accel)
{
    switch (accel) {
    case HardwareAccel::nvenc:
        return QStringLiteral("h264_nvenc");
    case HardwareAccel::qsv:
        return QStringLiteral("h264_qsv");
    case HardwareAccel::amf:
        return QStringLiteral("h264_amf");
    case HardwareAccel::videotoolbox:
        return QStringLiteral("h264_videotoolbox");
    case HardwareAccel::vaapi:
        return QStringLiteral("h264_vaapi");
    case HardwareAccel::none:
        break;
    }
    return {};
}

// Trials run one after another, not side by side. If the detector goes away meanwhile, the
// problems found so far are returned and no signal is sent. An accelerator whose state could not
// be found out is not listed as a problem.
QCoro::Task<QHash<HardwareAccel, QString>> HardwareAccelerationDetector::verifyAccelerators()
{
    QPointer guard(this);
    QHash<HardwareAccel, QString> problems;
    for (const HardwareAccel accel : quorvel::platformAccelerators()) {
        const std::optional<QString> reason = co_await unusableReason(trialEncoder(accel));
        if (!guard)
            co_return problems;
        if (reason)
            problems.insert(accel, *reason);
    }
    // Stored before the signal, so that a slot reading acceleratorProblems() sees this result. The
    // local copy is what gets returned, whatever a slot does to the detector.
    m_acceleratorProblems = problems;
    Q_EMIT acceleratorsVerified();
    co_return problems;
}

QCoro::Task<QString> HardwareAccelerationDetector::cacheFileFor(QString ffmpeg, QString prefix)
{
    const QFileInfo tool(ffmpeg);
    // Sixteen hex digits of the hash go into the name, giving "trials-" plus those digits and
    // ".txt". An FFmpeg with another path, size or modification time gets another name, so answers
    // about the old one are not read for it.
    const QByteArray key = QCryptographicHash::hash((tool.absoluteFilePath() + QString::number(tool.size())
                                                     + QString::number(tool.lastModified().toMSecsSinceEpoch()))
                                                        .toUtf8(),
                                                    QCryptographicHash::Sha256);
    try {
        const QString folder = co_await PlatformPaths::getCacheDirectory();
        if (QDir().mkpath(folder))
            co_return QDir(folder).filePath(
                QStringLiteral("%1-%2.txt").arg(prefix, QString::fromLatin1(key.toHex().left(16))));
    } catch (const std::exception &) {
        // No data folder: nothing is kept.
    }
    co_return QString();
}

// One trial a line: the encoder, a tab, and why it failed (nothing when it worked).
void HardwareAccelerationDetector::loadTrials(const QString &file)
{
    // Remembered even when the file cannot be opened: on a first run it does not exist yet, and
    // saveTrials() creates it under this path.
    m_trialFile = file;
    QFile cached(file);
    if (file.isEmpty() || !cached.open(QIODevice::ReadOnly))
        return;
    for (const QString &line : QString::fromUtf8(cached.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString encoder = line.section(QLatin1Char('\t'), 0, 0);
        // Takes the rest of the line, later tabs included. "h264_qsv" with nothing after its tab
        // therefore loads as an encoder that worked.
        const QString reason = line.section(QLatin1Char('\t'), 1);
        // A result already in memory is from this run and wins over the one on disk.
        if (!encoder.isEmpty() && !m_trials.contains(encoder))
            m_trials.insert(encoder, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
    }
}

void HardwareAccelerationDetector::saveTrials() const
{
    if (m_trialFile.isEmpty())
        return;
    QStringList lines;
    for (auto it = m_trials.cbegin(); it != m_trials.cend(); ++it) {
        // Line breaks inside a reason become spaces, or the rest of the reason would load as
        // another encoder.
        if (!m_unsettledTrials.contains(it.key()))
            lines << it.key() + QLatin1Char('\t')
                    + QString(it.value().value_or(QString())).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // QHash has no stable order; sorting gives the same file for the same results.
    lines.sort();
    // QSaveFile replaces the old file only on commit, so an interrupted write leaves the earlier
    // results whole. A failed save goes unreported and costs a repeated trial at a later start.
    QSaveFile file(m_trialFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        file.commit();
    }
}

QCoro::Task<QStringList> HardwareAccelerationDetector::encoderNames()
{
    // An empty list from detect() is not taken as an answer; the cached file or a fresh listing
    // may still give one.
    if (m_capabilities && !m_capabilities->encoders.isEmpty())
        co_return QStringList(m_capabilities->encoders);
    if (m_encoderNames)
        co_return QStringList(*m_encoderNames);
    QPointer guard(this);
    const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
    if (!guard || !ffmpeg)
        co_return QStringList();

    // Reading the list costs a process start; a command-line run would pay it every time.
    const QString cacheFile = co_await cacheFileFor(*ffmpeg, QStringLiteral("encoders"));
    if (!guard)
        co_return QStringList();
    if (!cacheFile.isEmpty()) {
        QFile cached(cacheFile);
        if (cached.open(QIODevice::ReadOnly)) {
            QStringList names = QString::fromUtf8(cached.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // A file without names counts as no cache, and FFmpeg is asked instead.
            if (!names.isEmpty()) {
                m_encoderNames = names;
                co_return names;
            }
        }
    }
    QStringList names = co_await listCodecs(m_runner, *ffmpeg, QStringLiteral("-encoders"));
    if (!guard)
        co_return QStringList();
    // A failed listing is remembered too, as an empty list, so this run does not start FFmpeg for
    // it again through this method. It is not written to disk, which lets the next start try
    // afresh.
    m_encoderNames = names;
    if (!names.isEmpty() && !cacheFile.isEmpty()) {
        QSaveFile file(cacheFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(names.join(QLatin1Char('\n')).toUtf8());
            file.commit();
        }
    }
    co_return names;
}

// The names are dropped here; the call is made for what encoderNames() leaves in m_encoderNames
// and in the cache file.
QCoro::Task<> HardwareAccelerationDetector::prepareEncoderList()
{
    co_await encoderNames();
}
