#include "engine/ffmpeg/ffprobe_wrapper.h"

#include "base/platform/input_file.h"
#include "base/platform/tool_argument.h"
#include "base/support/json_read.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/ffmpeg/probe_flight.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "engine/process/program_identity.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

QString FFprobeException::toString() const
{
    QString text = QuorvelException::toString();
    if (details())
        text += QLatin1Char('\n') + *details();
    return text;
}

FFprobeWrapper::FFprobeWrapper(ProcessManager &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
}

QCoro::Task<> FFprobeWrapper::initialize()
{
    QPointer guard(this);
    const auto path = co_await PlatformPaths::getFFprobePath();
    if (!guard)
        co_return;
    m_ffprobePath = path;
    if (!path)
        throw FFprobeException(QStringLiteral("FFprobe not found"));
}

QStringList FFprobeWrapper::probeArguments(const QString &filePath)
{
    return {QStringLiteral("-v"),
            QStringLiteral("quiet"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"),
            QStringLiteral("-show_chapters"),
            toolPathArgument(filePath)};
}

QCoro::Task<MediaInfo> FFprobeWrapper::probe(QString filePath, ProbeCancellation cancellation)
{
    if (!QFileInfo::exists(filePath))
        throw FFprobeException(QStringLiteral("File not found"), filePath);
    // A pipe or a device would be read for ever, a folder refused with a vaguer message.
    if (const auto problem = inputFileProblem(filePath))
        throw FFprobeException(QStringLiteral("Not a regular file"), *problem);

    std::optional<QString> ffprobe = m_ffprobePath;
    if (!ffprobe) {
        QPointer guard(this);
        ffprobe = co_await PlatformPaths::getFFprobePath();
        if (!guard)
            throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
    }
    if (!ffprobe)
        throw FFprobeException(QStringLiteral("FFprobe not found"));

    // Answers belong to one FFprobe build: another one at the same path (an update, a
    // reinstall) may read the file differently, so the program's own identity is in the key.
    const QString program = programIdentity(*ffprobe);
    const QFileInfo file(filePath);
    const QString key = file.absoluteFilePath();
    const qint64 size = file.size();
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
    if (const auto known = m_remembered.constFind(key); known != m_remembered.constEnd() && known->size == size
        && known->modifiedMs == modified && known->ffprobe == program) {
        MediaInfo info = known->info;
        info.filePath = filePath;
        // The answer still comes from the event loop, as a probe's always does, so callers see
        // the same order of events either way.
        co_await QCoro::sleepFor(std::chrono::milliseconds{0});
        co_return info;
    }

    QPointer guard(this);
    // The same file asked about again while its probe runs waits for that one's answer.
    const QString identity = QStringLiteral("%1\n%2\n%3\n%4").arg(key).arg(size).arg(modified).arg(program);
    while (const std::shared_ptr<ProbeFlight> earlier = m_inFlight.value(identity)) {
        co_await earlier->wait();
        if (!guard)
            throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
        // Withdrawn while it waited for the other asker's probe: it ends as one withdrawn in
        // the queue does, whatever that probe found.
        if (cancellation.isCancelled())
            throw FFprobeException(QStringLiteral("Probe cancelled"), filePath);
        if (earlier->answer()) {
            MediaInfo info = *earlier->answer();
            info.filePath = filePath;
            co_return info;
        }
        if (earlier->failure())
            std::rethrow_exception(earlier->failure());
        // The first asker withdrew before its probe started: this one probes by itself.
        if (cancellation.isCancelled())
            throw FFprobeException(QStringLiteral("Probe cancelled"), filePath);
    }

    auto flight = std::make_shared<ProbeFlight>();
    m_inFlight.insert(identity, flight);
    std::optional<MediaInfo> answer;
    std::exception_ptr failure;
    Remembered identified{size, modified, program, {}};
    try {
        answer = co_await probeAnew(filePath, *ffprobe, std::move(identified), cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    // A withdrawn probe's end tells the joiners nothing: they probe for themselves.
    const bool shared = guard && !cancellation.isCancelled();
    if (guard && m_inFlight.value(identity) == flight)
        m_inFlight.remove(identity);
    if (answer)
        flight->setAnswer(*answer);
    else if (shared)
        flight->setFailure(failure);
    flight->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*answer);
}

QCoro::Task<MediaInfo> FFprobeWrapper::probeAnew(QString filePath, QString ffprobe, Remembered file,
                                                 ProbeCancellation cancellation)
{
    QPointer guard(this);
    const QString key = QFileInfo(filePath).absoluteFilePath();
    // Kept answers survive the program, so a second run over the same files (the command-line
    // tool, or the window after a restart) starts no FFprobe for them.
    const QString keptAnswer = co_await keptAnswerPath(key, file.size, file.modifiedMs, file.ffprobe);
    if (!guard)
        throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
    if (!keptAnswer.isEmpty()) {
        QFile kept(keptAnswer);
        if (kept.open(QIODevice::ReadOnly)) {
            try {
                const auto json = jsonread::parse(kept.readAll().toStdString());
                if (json.is_object()) {
                    file.info = MediaInfo::fromFFprobeJson(json, filePath);
                    co_await QCoro::sleepFor(std::chrono::milliseconds{0}); // from the event loop, as always
                    if (guard)
                        remember(key, file);
                    co_return file.info;
                }
            } catch (const std::exception &) {
                // A damaged answer is probed again and replaced.
            }
        }
    }

    // Only a process start waits for a slot: answers already kept never queue behind one.
    if (!co_await m_slots.acquire(cancellation)) {
        if (!guard)
            throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
        throw FFprobeException(QStringLiteral("Probe cancelled"), filePath);
    }
    if (!guard)
        throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
    if (cancellation.isCancelled()) {
        m_slots.release();
        throw FFprobeException(QStringLiteral("Probe cancelled"), filePath);
    }
    QPointer<ProbeSlots> pool(&m_slots);
    const ProcessResult result = co_await m_runner.run(ffprobe, probeArguments(filePath), kProbeTimeout);
    if (pool)
        pool->release();
    if (result.exitCode != 0) {
        const QString details = result.stderrText.isEmpty() ? QStringLiteral("Exit code: %1").arg(result.exitCode)
                                                            : result.stderrText;
        throw FFprobeException(QStringLiteral("Failed to probe file"), details);
    }
    try {
        const auto json = jsonread::parse(result.stdoutText.toStdString());
        if (!json.is_object())
            throw JsonTypeError("FFprobe output is not a JSON object");
        file.info = MediaInfo::fromFFprobeJson(json, filePath);
    } catch (const std::exception &error) {
        throw FFprobeException(QStringLiteral("Failed to parse FFprobe output"), QString::fromUtf8(error.what()));
    }
    if (guard) {
        remember(key, file);
        keepAnswer(keptAnswer, result.stdoutText);
    }
    co_return file.info;
}

void FFprobeWrapper::remember(const QString &key, Remembered entry)
{
    if (m_remembered.size() >= kRememberedFiles)
        m_remembered.clear();
    m_remembered.insert(key, std::move(entry));
}

QCoro::Task<QString> FFprobeWrapper::keptAnswerPath(QString key, qint64 size, qint64 modifiedMs, QString ffprobe)
{
    QString folder;
    try {
        folder = QDir(co_await PlatformPaths::getCacheDirectory()).filePath(QStringLiteral("probe"));
    } catch (const std::exception &) {
        co_return QString(); // no data folder: nothing is kept
    }
    const QByteArray identity
        = QStringLiteral("%1\n%2\n%3\n%4").arg(key).arg(size).arg(modifiedMs).arg(ffprobe).toUtf8();
    const QByteArray name = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex();
    co_return QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".json"));
}

void FFprobeWrapper::keepAnswer(const QString &path, const QString &answer)
{
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return;
    // The folder is counted once, not listed on every answer: a list of hundreds of files
    // would otherwise read the whole folder hundreds of times on the event loop.
    if (!m_keptAnswers)
        m_keptAnswers = QDir(folder, QStringLiteral("*.json"), QDir::NoSort, QDir::Files).count();
    // Oldest answers go first once there are many; the newest half stays.
    if (*m_keptAnswers >= kKeptAnswers) {
        QDir dir(folder, QStringLiteral("*.json"), QDir::Time, QDir::Files);
        const QFileInfoList kept = dir.entryInfoList();
        for (qsizetype i = kKeptAnswers / 2; i < kept.size(); ++i)
            QFile::remove(kept.at(i).filePath());
        m_keptAnswers = std::min<qsizetype>(kept.size(), kKeptAnswers / 2);
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(answer.toUtf8());
        if (file.commit())
            ++*m_keptAnswers;
    }
}
