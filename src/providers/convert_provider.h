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
struct MediaInfo;
class TaskQueueService;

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

// Whether a conversion can be started now, and what the start control says. The toolbar, the
// page's own start button and the command line all read this one answer.
struct StartRule
{
    bool enabled = false;
    QString label; // "3개 변환", or "변환 시작" with nothing selected
    QString reason; // why not, when not enabled; empty otherwise
};

// A file that a start could not turn into a task, and why, in words a person reads.
struct FileRefusal
{
    QString path;
    QString reason;
};

// What the latest start did with the files it was given.
struct StartReport
{
    int queued = 0;
    QList<FileRefusal> refused;
    bool ffmpegMissing = false; // nothing was started: there is no FFmpeg to start
};

// The state behind the convert page: the recipe for the next conversion, the output folder,
// the quick preset in force, and the tasks this page created. Tasks run through the task
// queue, which starts up to its limit at once, so the batch dialog shows and steers the same
// run the page shows.
class ConvertProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertProvider)

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    ConvertProvider(ConvertService &service, TaskQueueService &queue, QObject *parent = nullptr);

    QList<TaskPtr> tasks() const { return m_tasks; }
    // Whether some listed task is under way: running, paused, or waiting in the queue.
    bool isConverting() const;
    // How many tasks are running, waiting in the queue or paused.
    int underWayCount() const;
    const TaskPtr &currentTask() const { return m_currentTask; }
    const ConvertSettings &settings() const { return m_settings; }
    const std::optional<QString> &outputDirectory() const { return m_outputDirectory; }
    const std::optional<ConvertPreset> &selectedPreset() const { return m_selectedPreset; }
    // The queue's limit, which the settings set.
    int maxConcurrentTasks() const;
    void setMaxConcurrentTasks(int limit);
    // The outcome of the latest startConversion; absent before the first and once dismissed.
    const std::optional<StartReport> &lastStart() const { return m_lastStart; }
    void dismissStartReport();

    // With this many files selected: whether the recipe can start, and the label to show.
    StartRule startRule(int selectedCount) const;

    void setOutputFormat(ContainerFormat format);
    void setVideoSettings(const VideoSettings &video);
    void setAudioSettings(const AudioSettings &audio);
    void applyPreset(ConvertPreset preset);
    // Replaces the recipe as a whole (the command line's detailed options, which may drop
    // the video); clears the preset like any manual change.
    void applySettings(const ConvertSettings &settings);
    void setOutputDirectory(std::optional<QString> folder);
    double estimateOutputSize(std::chrono::microseconds duration) const;
    // For this input: only the streams it has and the recipe writes.
    double estimateOutputSize(const MediaInfo &input) const;

    // Creation failures reach the caller; the first failure ends a batch.
    QCoro::Task<TaskPtr> addTask(QString inputPath);
    QCoro::Task<QList<TaskPtr>> addTasks(QStringList inputPaths);
    // The start of the convert page: every usable file becomes a task and the batch starts;
    // each file that cannot be used is listed as a failed task with its reason and named in
    // lastStart; without FFmpeg nothing starts and lastStart says so. Completes when the
    // batch has ended.
    QCoro::Task<StartReport> startConversion(QStringList inputPaths);
    // Runs one pending task through the queue and completes when it has ended.
    QCoro::Task<> startTask(TaskPtr task);
    // Queues the tasks pending now, in list order, and completes when each of them has
    // ended. A task already queued or running is left where it is, so overlapping calls
    // never run a task twice. batchEnded follows when the batch held at least one task.
    QCoro::Task<> startAllPendingTasks();
    QCoro::Task<bool> cancelTask(TaskPtr task);
    // Stops everything: waiting tasks end cancelled and running ones are stopped; nothing new
    // starts. The batches under way end as stopped by the user.
    QCoro::Task<> cancelAllTasks();
    // Runs a failed or cancelled task again as a new task, through the queue; completes when
    // it has ended.
    QCoro::Task<> retryTask(TaskPtr task);
    // Takes the task off the list; one still waiting in the queue leaves the queue too. A
    // running task is not stopped by this.
    void removeTask(const TaskPtr &task);
    void clearCompletedTasks();
    QCoro::Task<> dispose();

    QString buildOutputPath(const QString &inputPath) const;

Q_SIGNALS:
    void changed();
    void batchEnded(const BatchOutcome &outcome);
    // A startConversion has made its tasks (lastStart holds the report) and its batch begins.
    void conversionStarted(const StartReport &report);
    // A task of any origin has reached its end in the queue; may be told more than once.
    void taskEnded(const std::shared_ptr<ConvertTask> &task);

private:
    struct Batch
    {
        QList<TaskPtr> tasks; // in list order
        bool stoppedByUser = false;
    };

    void onQueueTaskUpdated(const TaskPtr &task);
    QCoro::Task<> waitUntilEnded(QList<TaskPtr> tasks);
    // Queues the pending tasks and waits for them; the refused ones count in its outcome.
    QCoro::Task<> runBatch(QList<TaskPtr> refused);
    static TaskPtr refusedTask(const QString &inputPath, const ConvertSettings &recipe, const QString &reason);
    static BatchOutcome outcomeOf(const Batch &batch);

    ConvertService &m_service;
    TaskQueueService &m_queue;
    QList<TaskPtr> m_tasks;
    TaskPtr m_currentTask;
    ConvertSettings m_settings;
    std::optional<QString> m_outputDirectory;
    std::optional<ConvertPreset> m_selectedPreset;
    std::optional<StartReport> m_lastStart;
    QSet<QString> m_seenRunning; // tasks whose start has been told
    QSet<QString> m_toldEnded; // and whose end has been told, since their last start
    std::vector<std::shared_ptr<Batch>> m_batches; // the batches under way
};
Q_DECLARE_METATYPE(BatchOutcome)
