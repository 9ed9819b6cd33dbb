#pragma once

#include "models/enums.h"
#include "services/edit_task.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

class FFmpegWrapper;
class ProcessManager;

// The six single-file edits, each one FFmpeg run to completion on the service's own runner.
// Argument errors (too few files to merge, a speed out of range) fail the returned task before
// any edit is registered; everything that goes wrong once an edit has started is caught and
// recorded on its task.
class EditService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditService)

public:
    using TaskPtr = std::shared_ptr<EditTask>;

    explicit EditService(FFmpegWrapper &ffmpeg, QObject *parent = nullptr);

    QCoro::Task<TaskPtr> trim(QString inputPath, QString outputPath, std::chrono::microseconds startTime,
                              std::chrono::microseconds endTime, TrimMode mode);
    QCoro::Task<TaskPtr> merge(QStringList inputPaths, QString outputPath);
    QCoro::Task<TaskPtr> changeSpeed(QString inputPath, QString outputPath, double speed);
    QCoro::Task<TaskPtr> resize(QString inputPath, QString outputPath, int width, int height, bool maintainAspectRatio);
    QCoro::Task<TaskPtr> rotate(QString inputPath, QString outputPath, RotateAngle angle);
    QCoro::Task<TaskPtr> flip(QString inputPath, QString outputPath, FlipDirection direction);
    QCoro::Task<> dispose();

    const QHash<QString, TaskPtr> &tasks() const { return m_tasks; }
    ProcessManager &processManager() { return *m_processManager; }

Q_SIGNALS:
    // Each task when its edit starts and again when it has ended.
    void taskUpdated(const std::shared_ptr<EditTask> &task);

private:
    // What every edit does once its arguments are known: register, find FFmpeg, refuse to
    // write over an input, run, record the outcome, tidy up.
    // A merge reads its inputs from a list file in the temp folder (arguments() then gets the
    // list file's path); the other edits read their one input directly.
    QCoro::Task<TaskPtr> runEdit(QStringList inputs, QString outputPath,
                                 std::function<QStringList(const QString &listFile)> arguments,
                                 bool viaConcatList = false);
    TaskPtr registerTask(const QString &outputPath);
    void announce(const TaskPtr &task);

    FFmpegWrapper &m_ffmpeg;
    ProcessManager *m_processManager;
    QHash<QString, TaskPtr> m_tasks;
    bool m_closed = false;
};
