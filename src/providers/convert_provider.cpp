/*
 * Keeps the recipe for the next conversion and the list of tasks made from it, and turns input
 * files into queued work. A start probes the files through the service, lists a task for each and
 * hands the pending ones to the queue as a batch. The queue's taskUpdated signal drives the way
 * back: onQueueTaskUpdated keeps the books and emits taskEnded, which waitUntilEnded listens to so
 * that a batch or a single task can complete its coroutine. Coroutines that touch members after a
 * wait first test a QPointer to this object, which may be gone by then.
 */
#include "providers/convert_provider.h"

#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "base/support/one_shot.h"
#include "base/support/quorvel_exception.h"
#include "engine/process/platform_paths.h"
#include "models/convert_task.h"
#include "models/recipe_fit.h"
#include "services/convert_presets.h"
#include "services/convert_service.h"
#include "services/failure_text.h"
#include "services/output_path.h"
#include "services/task_queue_service.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {
// A pending task is neither under way nor ended: it is listed but has not been handed to the
// queue, so it does not make isConverting true.
bool isUnderWay(TaskStatus status)
{
    return status == TaskStatus::running || status == TaskStatus::paused || status == TaskStatus::queued;
}

bool hasEnded(TaskStatus status)
{
    return status == TaskStatus::completed || status == TaskStatus::failed || status == TaskStatus::cancelled;
}

ConvertSettings initialSettings()
{
    ConvertSettings settings;
    settings.outputFormat = ContainerFormat::mp4;
    settings.videoSettings = VideoSettings::standard();
    settings.audioSettings = AudioSettings{};
    return settings;
}
} // namespace

ConvertProvider::ConvertProvider(ConvertService &service, TaskQueueService &queue, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_queue(queue)
    , m_settings(initialSettings())
{
    // Qt needs the type registered to carry batchEnded's argument through a queued connection.
    qRegisterMetaType<BatchOutcome>();
    connect(&m_queue, &TaskQueueService::taskUpdated, this, &ConvertProvider::onQueueTaskUpdated);
}

int ConvertProvider::maxConcurrentTasks() const
{
    return m_queue.maxConcurrentTasks();
}

void ConvertProvider::setMaxConcurrentTasks(int limit)
{
    m_queue.setMaxConcurrentTasks(limit);
}

bool ConvertProvider::isConverting() const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(), [](const TaskPtr &task) { return isUnderWay(task->status); });
}

int ConvertProvider::underWayCount() const
{
    return static_cast<int>(
        std::count_if(m_tasks.cbegin(), m_tasks.cend(), [](const TaskPtr &task) { return isUnderWay(task->status); }));
}

StartRule ConvertProvider::startRule(int selectedCount) const
{
    // The label is set before the checks, so a refused start still shows it: three files with a
    // mismatched recipe give "3개 변환", disabled, with the mismatch as the reason. A missing
    // selection is told before a mismatch.
    StartRule rule;
    rule.label = selectedCount > 0 ? QStringLiteral("%1개 변환").arg(selectedCount) : QStringLiteral("변환 시작");
    if (selectedCount <= 0) {
        rule.reason = QStringLiteral("변환할 파일을 선택하세요.");
        return rule;
    }
    if (const std::optional<QString> mismatch = quorvel::recipeMismatch(m_settings)) {
        rule.reason = *mismatch;
        return rule;
    }
    rule.enabled = true;
    return rule;
}

void ConvertProvider::setOutputFormat(ContainerFormat format)
{
    m_settings = m_settings.copyWith({.outputFormat = format});
    // A preset stands for a whole recipe, so changing one part by hand means no preset is in force
    // any more. The output folder is not part of the recipe, which is why setOutputDirectory
    // leaves the preset alone.
    m_selectedPreset.reset();
    Q_EMIT changed();
}

void ConvertProvider::setVideoSettings(const VideoSettings &video)
{
    m_settings = m_settings.copyWith({.videoSettings = video});
    m_selectedPreset.reset();
    Q_EMIT changed();
}

void ConvertProvider::setAudioSettings(const AudioSettings &audio)
{
    m_settings = m_settings.copyWith({.audioSettings = audio});
    m_selectedPreset.reset();
    Q_EMIT changed();
}

void ConvertProvider::applyPreset(ConvertPreset preset)
{
    m_settings = toSettings(preset);
    m_selectedPreset = preset;
    Q_EMIT changed();
}

void ConvertProvider::applySettings(const ConvertSettings &settings)
{
    m_settings = settings;
    m_selectedPreset.reset();
    Q_EMIT changed();
}

void ConvertProvider::setOutputDirectory(std::optional<QString> folder)
{
    m_outputDirectory = std::move(folder);
    Q_EMIT changed();
}

double ConvertProvider::estimateOutputSize(std::chrono::microseconds duration) const
{
    return m_service.estimateOutputSize(duration, m_settings);
}

double ConvertProvider::estimateOutputSize(const MediaInfo &input) const
{
    return m_service.estimateOutputSize(input.duration, m_settings, &input);
}

QString ConvertProvider::buildOutputPath(const QString &inputPath) const
{
    // Reads the live folder and format. startConversion calls buildConvertOutputPath itself,
    // because it must use the values it copied at the start.
    return buildConvertOutputPath(inputPath, m_outputDirectory, m_settings.outputFormat,
                                  QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<ConvertProvider::TaskPtr> ConvertProvider::addTask(QString inputPath)
{
    QPointer guard(this);
    TaskPtr task = co_await m_service.createTask(inputPath, buildOutputPath(inputPath), m_settings);
    // When the provider has gone during the probe, the task is still returned to the caller but is
    // listed nowhere.
    if (guard) {
        m_tasks.append(task);
        Q_EMIT changed();
    }
    co_return task;
}

QCoro::Task<QList<ConvertProvider::TaskPtr>> ConvertProvider::addTasks(QStringList inputPaths)
{
    QPointer guard(this);
    QList<TaskPtr> created;
    // One file after the other, unlike startConversion. If the third of five fails, its exception
    // leaves this loop: the first two stay in m_tasks, though the caller gets no list, and the
    // last two are not tried.
    for (const QString &path : inputPaths) {
        created.append(co_await addTask(path));
        if (!guard)
            break;
    }
    co_return created;
}

ConvertProvider::TaskPtr ConvertProvider::refusedTask(const QString &inputPath, const ConvertSettings &recipe,
                                                      const QString &reason)
{
    // A card of its own, so the file is not lost from sight among the ones that run. It has
    // no output: a retry gives it a fresh name.
    auto task = std::make_shared<ConvertTask>(inputPath, QString(), recipe, MediaInfo{});
    // Failing it at once gives it an ended status, so runBatch does not queue it as pending,
    // waitUntilEnded does not wait for it, and retryTask accepts it.
    task->fail(reason);
    return task;
}

QCoro::Task<StartReport> ConvertProvider::startConversion(QStringList inputPaths)
{
    QPointer guard(this);
    StartReport report;
    QList<TaskPtr> refused;
    // The recipe shown when start was pressed, for every file of the batch: probing takes a
    // while, and a change made meanwhile belongs to the next start.
    const ConvertSettings recipe = m_settings;
    const std::optional<QString> folder = m_outputDirectory;
    // The previous report is taken down before the first wait, so it is not shown beside the new
    // start.
    dismissStartReport();
    if (!co_await PlatformPaths::getFFmpegPath()) {
        report.ffmpegMissing = true;
        if (guard) {
            m_lastStart = report;
            Q_EMIT changed();
        }
        co_return report;
    }
    if (!guard)
        co_return report;
    // Every file is probed side by side (as many at once as the FFprobe wrapper runs); the
    // tasks are listed in the order the files were given.
    std::vector<QCoro::Task<TaskPtr>> creations;
    creations.reserve(size_t(inputPaths.size()));
    for (const QString &path : inputPaths) {
        const QString output = buildConvertOutputPath(path, folder, recipe.outputFormat,
                                                      QDateTime::currentMSecsSinceEpoch());
        // A QCoro task begins to run when it is created, so this loop starts all the probes and
        // the next one merely collects their results in order.
        creations.push_back(m_service.createTask(path, output, recipe));
    }
    for (qsizetype i = 0; i < inputPaths.size(); ++i) {
        const QString &path = inputPaths[i];
        try {
            TaskPtr task = co_await creations[size_t(i)];
            if (!guard)
                co_return report;
            m_tasks.append(task);
            ++report.queued;
        } catch (const std::exception &failure) {
            // The wait may have outlasted the provider on the failing path as well, so the guard
            // is tested here before any member is touched.
            if (!guard)
                co_return report;
            debugLog(QStringLiteral("[ConvertProvider] Cannot convert ") + path + QStringLiteral(": ")
                     + exceptionText(failure));
            // The report gets the summary, while the card made on the next line carries the full
            // failure text.
            report.refused.append({path, failureSummary(failure)});
            refused.append(refusedTask(path, recipe, failureText(failure)));
            m_tasks.append(refused.last());
        }
        // Told after each file, so cards appear one by one as the probes are collected.
        Q_EMIT changed();
    }
    // The report is stored before the signals go out, so a listener of conversionStarted already
    // finds it in lastStart. With three files of which one is refused, it holds queued = 2 and one
    // refusal.
    m_lastStart = report;
    Q_EMIT changed();
    Q_EMIT conversionStarted(report);
    co_await runBatch(refused);
    co_return report;
}

void ConvertProvider::dismissStartReport()
{
    if (!m_lastStart)
        return;
    m_lastStart.reset();
    Q_EMIT changed();
}

void ConvertProvider::onQueueTaskUpdated(const TaskPtr &task)
{
    const bool ended = hasEnded(task->status);
    if (m_tasks.contains(task)) {
        // m_seenRunning lets the start be told once, although the queue reports a running task
        // again and again; a task that resumes after a pause is not told as started anew. The mark
        // is removed when the end is told.
        if (task->status == TaskStatus::running && !m_seenRunning.contains(task->id)) {
            m_seenRunning.insert(task->id);
            m_toldEnded.remove(task->id); // a retried task ends once more
            m_currentTask = task;
            debugLog(QStringLiteral("[ConvertProvider] Starting task: ") + task->id);
            debugLog(QStringLiteral("[ConvertProvider] Input: ") + task->inputPath);
            debugLog(QStringLiteral("[ConvertProvider] Output: ") + task->outputPath);
        } else if (ended && !m_toldEnded.contains(task->id)) {
            m_seenRunning.remove(task->id);
            m_toldEnded.insert(task->id);
            if (task->status == TaskStatus::failed)
                debugLog(QStringLiteral("[ConvertProvider] Task error: ") + task->errorMessage.value_or(QString()));
            debugLog(QStringLiteral("[ConvertProvider] Task completed: ") + enumText(task->status));
        } else if (task->status == TaskStatus::running) {
            debugLog(QStringLiteral("[ConvertProvider] Progress: %1% (%2)")
                         .arg(task->progress * 100.0, 0, 'f', 1)
                         .arg(enumText(task->status)));
        }
        Q_EMIT changed();
    }
    // Emitted outside the list check on purpose: a task removed from the list while its batch runs
    // must still reach waitUntilEnded, or that batch would never end.
    if (ended)
        Q_EMIT taskEnded(task);
}

QCoro::Task<> ConvertProvider::waitUntilEnded(QList<TaskPtr> tasks)
{
    // Ends are told many times and in quick succession; the one-shot turns them into the
    // single event a coroutine can safely await.
    OneShot allEnded;
    const auto check = [&tasks, &allEnded] {
        if (std::all_of(tasks.cbegin(), tasks.cend(), [](const TaskPtr &task) { return hasEnded(task->status); }))
            allEnded.fire();
    };
    connect(this, &ConvertProvider::taskEnded, &allEnded, check);
    // Destroying the provider also ends the wait, so the coroutine is not left hanging. Callers
    // therefore test their guard afterwards before they take the tasks for ended.
    connect(this, &QObject::destroyed, &allEnded, &OneShot::fire);
    // Tasks that ended before the connection was made send no further signal, so the state is
    // checked once by hand. An empty list counts as ended too.
    check();
    if (!allEnded.hasFired())
        co_await qCoro(&allEnded, &OneShot::fired);
}

QCoro::Task<> ConvertProvider::startTask(TaskPtr task)
{
    // Anything but a pending task returns at once, which keeps a task already in the queue from
    // being put there twice.
    if (task->status != TaskStatus::pending)
        co_return;
    const QList<TaskPtr> one{task};
    m_queue.enqueue(one);
    co_await waitUntilEnded(one);
}

QCoro::Task<> ConvertProvider::startAllPendingTasks()
{
    co_await runBatch(QList<TaskPtr>());
}

QCoro::Task<> ConvertProvider::runBatch(QList<TaskPtr> refused)
{
    // Shared between this coroutine and m_batches, so that cancelAllTasks can mark the batch while
    // it is being waited for.
    auto batch = std::make_shared<Batch>();
    QList<TaskPtr> waiting;
    // Takes every pending task on the list, including those added earlier through addTask and not
    // just the files of the latest start.
    for (const TaskPtr &task : std::as_const(m_tasks)) {
        if (task->status == TaskStatus::pending)
            waiting.append(task);
    }
    batch->tasks = refused + waiting;
    if (batch->tasks.isEmpty())
        co_return;
    // Registered before the tasks are queued, so a stop at any moment after that finds the batch.
    m_batches.push_back(batch);
    QPointer guard(this);
    m_queue.enqueue(waiting);
    co_await waitUntilEnded(batch->tasks);
    if (!guard)
        co_return;
    std::erase(m_batches, batch);
    Q_EMIT batchEnded(outcomeOf(*batch));
}

BatchOutcome ConvertProvider::outcomeOf(const Batch &batch)
{
    BatchOutcome outcome;
    outcome.stoppedByUser = batch.stoppedByUser;
    for (const TaskPtr &task : batch.tasks) {
        if (task->status == TaskStatus::completed) {
            ++outcome.completed;
            outcome.outputPaths.append(task->outputPath);
        } else if (task->status == TaskStatus::cancelled) {
            ++outcome.cancelled;
        } else {
            // The tasks are counted after all have ended, so what is neither completed nor
            // cancelled has failed. One refused file and two finished ones give completed = 2 and
            // failed = 1.
            ++outcome.failed;
        }
    }
    return outcome;
}

QCoro::Task<bool> ConvertProvider::cancelTask(TaskPtr task)
{
    const bool waiting = task->status == TaskStatus::queued;
    const bool running = task->status == TaskStatus::running || task->status == TaskStatus::paused;
    // The queue knows the tasks handed to it; a pending or ended one goes to the service instead.
    if (!waiting && !running)
        co_return co_await m_service.cancelTask(task->id);
    co_await m_queue.cancelTask(task->id);
    // Read from the task after the wait: one that finished before the cancel took hold yields
    // false.
    co_return task->status == TaskStatus::cancelled;
}

QCoro::Task<> ConvertProvider::cancelAllTasks()
{
    // The batches are marked first, because cancelling may end them, and runBatch reads the mark
    // as soon as the last task has ended.
    for (const auto &batch : m_batches)
        batch->stoppedByUser = true;
    co_await m_queue.cancelAll();
}

QCoro::Task<> ConvertProvider::retryTask(TaskPtr task)
{
    if (task->status != TaskStatus::failed && task->status != TaskStatus::cancelled)
        co_return;
    QPointer guard(this);
    // A file refused at the start never had an output name of its own.
    const QString output = task->outputPath.isEmpty() ? buildOutputPath(task->inputPath) : task->outputPath;
    // The new task is made before the old one is removed. If creating it throws, the failed card
    // stays on the list and can be retried again.
    TaskPtr fresh = co_await m_service.createTask(task->inputPath, output, task->settings);
    if (!guard)
        co_return;
    removeTask(task);
    m_tasks.append(fresh);
    Q_EMIT changed();
    co_await startTask(fresh);
}

void ConvertProvider::removeTask(const TaskPtr &task)
{
    const QString id = task->id;
    // A task still waiting for its turn would otherwise run unseen.
    if (task->status == TaskStatus::queued)
        fireAndForget(m_queue.cancelTask(id), "ConvertProvider.removeTask");
    m_tasks.removeIf([&id](const TaskPtr &entry) { return entry->id == id; });
    m_service.removeTask(id);
    if (m_currentTask && m_currentTask->id == id)
        m_currentTask.reset();
    Q_EMIT changed();
}

void ConvertProvider::clearCompletedTasks()
{
    // Pending tasks and those under way stay; failed and cancelled ones go along with the
    // completed.
    m_tasks.removeIf([](const TaskPtr &task) { return hasEnded(task->status); });
    m_service.clearCompletedTasks();
    Q_EMIT changed();
}

QCoro::Task<> ConvertProvider::dispose()
{
    co_await m_service.dispose();
}
