#pragma once

#include "models/convert_settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ConvertService;
class ConvertTask;

// How one batch of startAllPendingTasks ended: the counts of the tasks it ran, whether the
// user stopped everything while it ran, and where the finished outputs are.
struct BatchOutcome
{
    int completed = 0;
    int failed = 0;
    int cancelled = 0;
    bool stoppedByUser = false;
    QStringList outputPaths; // of the completed tasks, in the order they were started
};

// The state behind the convert page: the recipe for the next conversion, the output folder,
// the quick preset in force, and the tasks this page created, run in batches of up to
// maxConcurrentTasks at once.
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
    int maxConcurrentTasks() const { return m_maxConcurrentTasks; }
    // At least 1; read when a batch starts, so a running batch keeps the limit it began with.
    void setMaxConcurrentTasks(int limit);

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
    // Runs the tasks pending now in list order, up to maxConcurrentTasks at once; each one
    // that ends makes room for the next. A task another run has started, or that was removed
    // meanwhile, is skipped, so overlapping runs never run a task twice. batchEnded follows
    // when at least one task ran.
    QCoro::Task<> startAllPendingTasks();
    QCoro::Task<bool> cancelTask(TaskPtr task);
    // Stops what runs now; the batches that are running go on with their next tasks, but
    // count as stopped by the user.
    QCoro::Task<> cancelAllTasks();
    QCoro::Task<> retryTask(TaskPtr task);
    void removeTask(const TaskPtr &task);
    void clearCompletedTasks();
    QCoro::Task<> dispose();

    QString buildOutputPath(const QString &inputPath) const;

Q_SIGNALS:
    void changed();
    void batchEnded(const BatchOutcome &outcome);

private:
    struct Batch
    {
        QList<TaskPtr> waiting;
        QList<TaskPtr> started;
        bool stoppedByUser = false;
    };

    // One of the batch's places: takes the next waiting task whenever its last one ended.
    QCoro::Task<> runBatchLane(std::shared_ptr<Batch> batch);
    static BatchOutcome outcomeOf(const Batch &batch);

    ConvertService &m_service;
    QList<TaskPtr> m_tasks;
    TaskPtr m_currentTask;
    ConvertSettings m_settings;
    std::optional<QString> m_outputDirectory;
    std::optional<ConvertPreset> m_selectedPreset;
    // Tasks some startTask is running now. Their status turns to running only once the
    // conversion has really begun, so a status check alone lets two batches start one task.
    QSet<QString> m_inFlight;
    int m_maxConcurrentTasks = 1;
    std::vector<std::shared_ptr<Batch>> m_batches; // the batches running now
};
Q_DECLARE_METATYPE(BatchOutcome)
