#pragma once

#include "models/enums.h"
#include "services/edit_task.h"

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
class ProcessManager;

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
    QCoro::Task<TaskPtr> merge(QStringList inputPaths, QString outputPath);
    QCoro::Task<TaskPtr> changeSpeed(QString inputPath, QString outputPath, double speed);
    QCoro::Task<TaskPtr> resize(QString inputPath, QString outputPath, int width, int height, bool maintainAspectRatio);
    QCoro::Task<TaskPtr> rotate(QString inputPath, QString outputPath, RotateAngle angle);
    QCoro::Task<TaskPtr> flip(QString inputPath, QString outputPath, FlipDirection direction);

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
    // The output's length from the inputs' lengths, for progress; absent when unknown.
    using LengthRule
        = std::function<std::optional<std::chrono::microseconds>(const QList<std::chrono::microseconds> &inputs)>;

    // What an operation hands to the common course once its own arguments are checked.
    struct Plan
    {
        QStringList inputs; // absolute
        QString outputPath; // absolute, the name asked for
        // A merge reads its inputs from a list file in the temp folder; the others read
        // their one input directly (listFile is then empty).
        bool viaConcatList = false;
        std::function<QStringList(const QString &listFile, const QString &outputPath)> arguments;
        LengthRule outputLength;
    };

    // What every edit does once its arguments are known: register, find FFmpeg, check the
    // inputs, claim the output name, run, record the outcome, tidy up.
    QCoro::Task<TaskPtr> runEdit(Plan plan);
    // Probes the inputs; absent when one cannot be probed.
    QCoro::Task<std::optional<std::chrono::microseconds>> outputLength(QStringList inputs, LengthRule rule);
    TaskPtr registerTask(const QString &outputPath);
    void announce(const TaskPtr &task);

    FFmpegWrapper &m_ffmpeg;
    ProcessManager *m_processManager;
    FFprobeWrapper *m_ffprobe;
    QHash<QString, TaskPtr> m_tasks;
    QSet<QString> m_cancelling;
    bool m_closed = false;
};
