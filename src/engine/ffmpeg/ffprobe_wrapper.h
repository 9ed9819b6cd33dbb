#pragma once

#include "engine/ffmpeg/probe_slots.h"
#include "models/media_info.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class ProbeFlight;
class ProcessManager;

// Turns a media file into a MediaInfo by running ffprobe through a process runner.
// Failures are raised as FFprobeException.
class FFprobeWrapper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FFprobeWrapper)

public:
    static constexpr std::chrono::seconds kProbeTimeout{120};

    explicit FFprobeWrapper(ProcessManager &runner, QObject *parent = nullptr);

    // Locates ffprobe and keeps its path; raises "FFprobe not found" when there is none.
    QCoro::Task<> initialize();
    // Works before initialize too: without a kept path, ffprobe is located on each call.
    // A file probed before is not probed again while its size and modification time are
    // unchanged: the file list and the conversion both ask about every file. Answers are kept
    // in memory and in the data folder's cache.
    // At most maxConcurrentProbes() FFprobe processes run at once, started in the order they
    // were asked for; the others wait their turn. A probe cancelled while it waits is never
    // started and fails with "Probe cancelled". Callers that show results in order start all
    // their probes at once and await them in that order.
    QCoro::Task<MediaInfo> probe(QString filePath, ProbeCancellation cancellation = {});

    int maxConcurrentProbes() const { return m_slots.limit(); }
    // The number of cores unless set; tests lower it to watch the queue.
    void setMaxConcurrentProbes(int limit) { m_slots.setLimit(limit); }
    int runningProbes() const { return m_slots.running(); }

    const std::optional<QString> &ffprobePath() const { return m_ffprobePath; }

    // The exact arguments of one probe.
    static QStringList probeArguments(const QString &filePath);

private:
    struct Remembered
    {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        QString ffprobe; // the program's path and identity
        MediaInfo info;
    };
    static constexpr qsizetype kRememberedFiles = 512;
    static constexpr qsizetype kKeptAnswers = 2000;

    // What a probe does when neither memory nor a probe under way answers: the kept answer
    // on disk, else FFprobe itself once a slot is free. `file` carries the file's identity.
    QCoro::Task<MediaInfo> probeAnew(QString filePath, QString ffprobe, Remembered file,
                                     ProbeCancellation cancellation);
    void remember(const QString &key, Remembered entry);
    // Where FFprobe's answer for this file (as it is now) is kept in the data folder; empty
    // when there is no data folder.
    static QCoro::Task<QString> keptAnswerPath(QString key, qint64 size, qint64 modifiedMs, QString ffprobe);
    void keepAnswer(const QString &path, const QString &answer);

    ProcessManager &m_runner;
    std::optional<QString> m_ffprobePath;
    QHash<QString, Remembered> m_remembered;
    // Probes under way, by the file's identity (path, size, time, program).
    QHash<QString, std::shared_ptr<ProbeFlight>> m_inFlight;
    std::optional<qsizetype> m_keptAnswers; // counted at the first answer kept
    ProbeSlots m_slots;
};
