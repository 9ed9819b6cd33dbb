#pragma once

#include "models/convert_settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class ConvertService;
class ConvertTask;

// The state behind the convert page: the recipe for the next conversion, the output folder,
// the quick preset in force, and the tasks this page created, run one after another.
class ConvertProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertProvider)

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    explicit ConvertProvider(ConvertService &service, QObject *parent = nullptr);

    QList<TaskPtr> tasks() const { return m_tasks; }
    bool isConverting() const;
    const TaskPtr &currentTask() const { return m_currentTask; }
    const ConvertSettings &settings() const { return m_settings; }
    const std::optional<QString> &outputDirectory() const { return m_outputDirectory; }
    const std::optional<ConvertPreset> &selectedPreset() const { return m_selectedPreset; }

    void setOutputFormat(ContainerFormat format);
    void setVideoSettings(const VideoSettings &video);
    void setAudioSettings(const AudioSettings &audio);
    void applyPreset(ConvertPreset preset);
    // Replaces the recipe as a whole (the command line's detailed options, which may drop
    // the video); clears the preset like any manual change.
    void applySettings(const ConvertSettings &settings);
    void setOutputDirectory(std::optional<QString> folder);
    double estimateOutputSize(std::chrono::microseconds duration) const;

    // Creation failures reach the caller; the first failure ends a batch.
    QCoro::Task<TaskPtr> addTask(QString inputPath);
    QCoro::Task<QList<TaskPtr>> addTasks(QStringList inputPaths);
    // Runs the task to its end; conversion failures stay on the task.
    QCoro::Task<> startTask(TaskPtr task);
    // Runs the tasks pending now, one after another. A task another run has started, or
    // that was removed meanwhile, is skipped, so overlapping runs never run a task twice.
    QCoro::Task<> startAllPendingTasks();
    QCoro::Task<bool> cancelTask(TaskPtr task);
    QCoro::Task<> cancelAllTasks();
    QCoro::Task<> retryTask(TaskPtr task);
    void removeTask(const TaskPtr &task);
    void clearCompletedTasks();
    QCoro::Task<> dispose();

    QString buildOutputPath(const QString &inputPath) const;

Q_SIGNALS:
    void changed();

private:
    ConvertService &m_service;
    QList<TaskPtr> m_tasks;
    TaskPtr m_currentTask;
    ConvertSettings m_settings;
    std::optional<QString> m_outputDirectory;
    std::optional<ConvertPreset> m_selectedPreset;
    // Tasks some startTask is running now. Their status turns to running only once the
    // conversion has really begun, so a status check alone lets two batches start one task.
    QSet<QString> m_inFlight;
};
