#pragma once

#include "models/enums.h"
#include "services/edit_task.h"
#include "services/lossless_cut.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FFmpegWrapper;
class FFprobeWrapper;
class KeyframeReader;
class ProcessManager;
struct MediaInfo;

namespace editrules {
struct Expected;
}

// How a merge joins its files: as they are (fast, but only files alike in every stream), or
// encoded once more into one frame size, frame rate and sound format.
enum class MergeMode { copy, reencode };

// The six single-file edits, each one FFmpeg run on the service's own runner. A run streams
// its output (progress, and no time limit: re-encoding a film takes as long as it takes) and
// can be cancelled. Argument errors (too few files to merge, a speed out of range) fail the
// returned task before any edit is registered; everything that goes wrong once an edit has
// started is caught and recorded on its task.
class EditService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditService)

public:
    using TaskPtr = std::shared_ptr<EditTask>;

    explicit EditService(FFmpegWrapper &ffmpeg, QObject *parent = nullptr);

    // The output path is the name asked for; the edit claims it (or, when it is taken, the
    // next free name beside it) before FFmpeg starts, and the task tells which it got.
    QCoro::Task<TaskPtr> trim(QString inputPath, QString outputPath, std::chrono::microseconds startTime,
                              std::chrono::microseconds endTime, TrimMode mode);
    QCoro::Task<TaskPtr> merge(QStringList inputPaths, QString outputPath, MergeMode mode = MergeMode::copy);
    QCoro::Task<TaskPtr> changeSpeed(QString inputPath, QString outputPath, double speed);
    QCoro::Task<TaskPtr> resize(QString inputPath, QString outputPath, int width, int height, bool maintainAspectRatio);
    QCoro::Task<TaskPtr> rotate(QString inputPath, QString outputPath, RotateAngle angle);
    QCoro::Task<TaskPtr> flip(QString inputPath, QString outputPath, FlipDirection direction);

    // What FFprobe says of a file, for the edit page's checks; throws as FFprobe does.
    QCoro::Task<MediaInfo> probe(QString path);

    // Where a lossless trim of these times would really start and how long it would be,
    // read from the keyframes around the start (not from the whole file). One read per key:
    // a new one under the same key, or cancelLosslessCut, stops the earlier, which throws.
    QCoro::Task<LosslessCut> losslessCut(QString path, std::chrono::microseconds start, std::chrono::microseconds end,
                                         QString key = QStringLiteral("edit"));
    void cancelLosslessCut(const QString &key);

    // Stops an edit that has not ended: FFmpeg is asked to stop (and killed after a grace
    // period), its partial output removed, and the task ends unsucceeded with the error
    // "Cancelled". Asked again while it is stopping, FFmpeg is killed at once. False for an
    // unknown or ended edit.
    QCoro::Task<bool> cancel(QString taskId);
    QCoro::Task<> dispose();

    const QHash<QString, TaskPtr> &tasks() const { return m_tasks; }
    ProcessManager &processManager() { return *m_processManager; }

Q_SIGNALS:
    // Each task when its edit starts (before the operation's call returns) and again when it
    // has ended.
    void taskUpdated(const std::shared_ptr<EditTask> &task);
    // A running task's progress has moved.
    void taskProgressed(const std::shared_ptr<EditTask> &task);

private:
    // What an operation hands to the common course once its own arguments are checked.
    struct Plan
    {
        QStringList inputs; // absolute
        QString outputPath; // absolute, the name asked for
        // A merge that copies reads its inputs from a list file in the temp folder; the others
        // read their inputs directly (listFile is then empty).
        bool viaConcatList = false;
        // Given the list file (or nothing), the claimed output and the inputs as probed.
        std::function<QStringList(const QString &listFile, const QString &outputPath, const QList<MediaInfo> &inputs)>
            arguments;
        // Why the edit cannot apply to these inputs, in words a person reads; nothing when it can.
        std::function<std::optional<QString>(const QList<MediaInfo> &inputs)> refusal;
        // What the output must be; its length also measures the progress.
        std::function<editrules::Expected(const QList<MediaInfo> &inputs)> expected;
    };

    // What every edit does once its arguments are known: register, find FFmpeg, check and probe
    // the inputs, refuse what cannot work, claim the output name, run, read the output back and
    // judge it, record the outcome, tidy up.
    QCoro::Task<TaskPtr> runEdit(Plan plan);
    // Probes the written file and says what is wrong with it, or nothing.
    QCoro::Task<std::optional<QString>> outputProblem(QString output, editrules::Expected expected);
    TaskPtr registerTask(const QString &outputPath);
    void announce(const TaskPtr &task);

    FFmpegWrapper &m_ffmpeg;
    ProcessManager *m_processManager;
    FFprobeWrapper *m_ffprobe;
    KeyframeReader *m_keyframes;
    QHash<QString, quint64> m_cutTurns; // per key of losslessCut, the latest read's number
    QHash<QString, TaskPtr> m_tasks;
    QSet<QString> m_cancelling;
    bool m_closed = false;
};
