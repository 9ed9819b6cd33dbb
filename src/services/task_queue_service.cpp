#include "services/task_queue_service.h"

#include "base/support/one_shot.h"
#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/convert_run.h"
#include "services/convert_service.h"
#include "services/failure_text.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
// How often a leftover run is asked to stop again while its FFmpeg may still be starting.
constexpr std::chrono::milliseconds kStrayRetry{50};
// How long a stopped run may take to tidy up and end before its task is filed regardless.
constexpr std::chrono::milliseconds kRunEndWait{10000};
} // namespace

QString QueueStatus::toString() const
{
    return QStringLiteral("QueueStatus(pending: %1, running: %2, completed: %3, failed: %4, total: %5)")
        .arg(pending)
        .arg(running)
        .arg(completed)
        .arg(failed)
        .arg(total);
}

TaskQueueService::TaskQueueService(ConvertService &convertService, QObject *parent)
    : QObject(parent)
    , m_convertService(convertService)
    , m_strayTimer(new QTimer(this))
{
    qRegisterMetaType<QueueStatus>();
    m_strayTimer->setInterval(kStrayRetry);
    connect(m_strayTimer, &QTimer::timeout, this, &TaskQueueService::stopStrays);
}

TaskQueueService::~TaskQueueService() = default;

QList<TaskQueueService::TaskPtr> TaskQueueService::allTasks() const
{
    QList<TaskPtr> tasks = m_pendingQueue;
    tasks.append(runningTasks());
    tasks.append(m_finishedTasks);
    return tasks;
}

QList<TaskQueueService::TaskPtr> TaskQueueService::runningTasks() const
{
    QList<TaskPtr> tasks;
    tasks.reserve(static_cast<qsizetype>(m_runningTasks.size()));
    for (const auto &entry : m_runningTasks)
        tasks.append(entry.task);
    return tasks;
}

QueueStatus TaskQueueService::status() const
{
    QueueStatus status;
    status.pending = static_cast<int>(m_pendingQueue.size());
    status.running = static_cast<int>(m_runningTasks.size());
    for (const auto &task : m_finishedTasks) {
        status.completed += task->status == TaskStatus::completed;
        status.failed += task->status == TaskStatus::failed;
        status.cancelled += task->status == TaskStatus::cancelled;
    }
    status.total = status.pending + status.running + status.completed + status.failed + status.cancelled;
    return status;
}

void TaskQueueService::setMaxConcurrentTasks(int limit)
{
    m_maxConcurrentTasks = std::max(1, limit);
    startTasks();
}

void TaskQueueService::enqueue(const QList<TaskPtr> &tasks)
{
    bool added = false;
    for (const TaskPtr &task : tasks) {
        if (!task || holds(task))
            continue;
        // A finished task comes back only through retryTask, which keeps the lists apart.
        m_finishedTasks.removeAll(task);
        task->enqueue();
        m_pendingQueue.append(task);
        added = true;
    }
    if (!added)
        return;
    report();
    startTasks();
}

bool TaskQueueService::holds(const TaskPtr &task) const
{
    if (m_pendingQueue.contains(task))
        return true;
    return std::any_of(m_runningTasks.cbegin(), m_runningTasks.cend(),
                       [&task](const Running &entry) { return entry.task == task; });
}

void TaskQueueService::startTasks()
{
    // A leftover run of a cancelled task still holds a place: FFmpeg may yet be running for it.
    while (!m_pendingQueue.isEmpty()
           && static_cast<int>(m_runningTasks.size() + m_strays.size()) < m_maxConcurrentTasks)
        startTask(m_pendingQueue.takeFirst());
}

void TaskQueueService::startTask(TaskPtr task)
{
    task->start();
    const quint64 serial = m_nextSerial++;
    auto run = m_convertService.convertFile(task);
    ConvertRun *stream = run.get();
    m_runningTasks.push_back(Running{task, std::move(run), serial});
    // Announced as well as counted: the views that show a task's card learn that it started.
    announce(task);
    report();
    // Handlers find their task by the run's serial: by the time an event arrives, the task
    // may have been cancelled, or cancelled, retried and started again under a new serial.
    connect(stream, &ConvertRun::progressed, this,
            [this, serial](const ConvertProgress &progress) { onProgress(serial, progress); });
    connect(stream, &ConvertRun::errorOccurred, this,
            [this, serial](std::exception_ptr error) { onError(serial, error); });
    connect(stream, &ConvertRun::finished, this, [this, serial] { onFinished(serial); });
    stream->start();
}

void TaskQueueService::onProgress(quint64 serial, const ConvertProgress &progress)
{
    Running *entry = findRunningBySerial(serial);
    if (!entry)
        return;
    const TaskPtr task = entry->task;
    task->updateProgress(progress.progress, progress.eta());
    announce(task);
    report();
}

void TaskQueueService::onError(quint64 serial, std::exception_ptr error)
{
    Running *entry = findRunningBySerial(serial);
    if (!entry || !error)
        return;
    // The conversion may have failed the task itself, with the reason a person reads; that
    // reason stands. Otherwise the failure is told in words, never as a class name.
    if (entry->task->status == TaskStatus::failed && entry->task->errorMessage)
        return;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        text = failureText(failure);
    } catch (...) {
        text = failureText(std::runtime_error("unknown error"));
    }
    entry->task->fail(text);
    // The stream's end follows at once and finishes the task.
}

void TaskQueueService::onFinished(quint64 serial)
{
    Running *entry = findRunningBySerial(serial);
    if (!entry)
        return;
    finishTask(TaskPtr(entry->task));
}

void TaskQueueService::finishTask(const TaskPtr &task)
{
    if (task->status == TaskStatus::running)
        task->complete();
    const auto at = std::find_if(m_runningTasks.begin(), m_runningTasks.end(),
                                 [&task](const Running &entry) { return entry.task == task; });
    if (at != m_runningTasks.end()) {
        // Called from the run's own end signal: it is deleted later, not here.
        dropRun(std::move(at->run));
        m_runningTasks.erase(at);
    }
    m_finishedTasks.append(task);
    announce(task);
    report();
    startTasks();
}

QCoro::Task<> TaskQueueService::cancelTask(QString taskId)
{
    const auto waiting = std::find_if(m_pendingQueue.cbegin(), m_pendingQueue.cend(),
                                      [&taskId](const TaskPtr &task) { return task->id == taskId; });
    if (waiting != m_pendingQueue.cend()) {
        const TaskPtr task = *waiting;
        task->cancel();
        m_pendingQueue.removeIf([&taskId](const TaskPtr &queued) { return queued->id == taskId; });
        m_finishedTasks.append(task);
        announce(task);
        report();
        co_return;
    }

    const Running *entry = findRunning(taskId);
    if (!entry)
        co_return;
    const quint64 serial = entry->serial;
    const TaskPtr task = entry->task;
    QPointer guard(this);
    const bool stopped = co_await m_convertService.cancelTask(taskId);
    if (!guard)
        co_return;
    if (stopped)
        co_await runEnded(serial);
    if (!guard)
        co_return;
    // While FFmpeg was being stopped the run may have ended and been finished, or a second
    // cancel may have filed it already: either way it is in the finished list once, not twice.
    const auto at = std::find_if(m_runningTasks.begin(), m_runningTasks.end(),
                                 [serial](const Running &running) { return running.serial == serial; });
    if (at == m_runningTasks.end())
        co_return;
    std::unique_ptr<ConvertRun> run = std::move(at->run);
    m_runningTasks.erase(at);
    task->cancel();
    if (!stopped && run && !run->isFinished())
        keepUntilEnded(taskId, std::move(run));
    else
        dropRun(std::move(run));
    m_finishedTasks.append(task);
    announce(task);
    report();
    startTasks();
}

QCoro::Task<> TaskQueueService::cancelAll()
{
    // The waiting tasks go first and at once, so that no running one, once stopped, makes
    // room for the next.
    const QList<TaskPtr> waiting = m_pendingQueue;
    m_pendingQueue.clear();
    for (const TaskPtr &task : waiting) {
        task->cancel();
        m_finishedTasks.append(task);
        announce(task);
    }
    if (!waiting.isEmpty())
        report();
    // Every running FFmpeg is asked to stop at once; each stop takes its own grace period.
    // The ids are taken first: a stop may change the running list before it suspends.
    QStringList running;
    for (const Running &entry : m_runningTasks)
        running << entry.task->id;
    std::vector<QCoro::Task<>> stops;
    for (const QString &id : std::as_const(running))
        stops.push_back(cancelTask(id));
    for (auto &stop : stops)
        co_await stop;
}

QCoro::Task<> TaskQueueService::runEnded(quint64 serial)
{
    // FFmpeg has been stopped, but its run still removes the partial output before it ends.
    // Until then the task is not filed as cancelled: a caller that sees it cancelled (the
    // command line, about to exit) must find nothing half written left behind. The run's own
    // end files it; a run that fails to end in time is handled below as before.
    Running *entry = findRunningBySerial(serial);
    if (!entry || !entry->run || entry->run->isFinished())
        co_return;
    OneShot ended;
    connect(entry->run.get(), &ConvertRun::finished, &ended, &OneShot::fire);
    QTimer::singleShot(kRunEndWait, &ended, &OneShot::fire);
    co_await qCoro(&ended, &OneShot::fired);
}

void TaskQueueService::keepUntilEnded(const QString &taskId, std::unique_ptr<ConvertRun> run)
{
    // FFmpeg had not started when it was asked to stop; it would otherwise run to the end and
    // overwrite the cancelled task's outcome.
    disconnect(run.get(), nullptr, this, nullptr);
    ConvertRun *stream = run.get();
    connect(stream, &ConvertRun::finished, this, [this, stream] {
        const auto at = std::find_if(m_strays.begin(), m_strays.end(),
                                     [stream](const auto &stray) { return stray.second.get() == stream; });
        if (at == m_strays.end())
            return;
        dropRun(std::move(at->second));
        m_strays.erase(at);
        if (m_strays.empty())
            m_strayTimer->stop();
        startTasks();
    });
    m_strays.emplace_back(taskId, std::move(run));
    m_strayTimer->start();
}

void TaskQueueService::stopStrays()
{
    for (const auto &stray : m_strays)
        stopStray(stray.first);
}

QCoro::Task<> TaskQueueService::stopStray(QString taskId)
{
    co_await m_convertService.cancelTask(std::move(taskId));
}

void TaskQueueService::dropRun(std::unique_ptr<ConvertRun> run)
{
    if (!run)
        return;
    disconnect(run.get(), nullptr, this, nullptr);
    run.release()->deleteLater();
}

void TaskQueueService::retryTask(const QString &taskId)
{
    const auto at = std::find_if(m_finishedTasks.begin(), m_finishedTasks.end(),
                                 [&taskId](const TaskPtr &task) { return task->id == taskId; });
    if (at == m_finishedTasks.end())
        return;
    const TaskPtr task = *at;
    if (task->status != TaskStatus::failed && task->status != TaskStatus::cancelled)
        return;
    m_finishedTasks.erase(at);
    task->requeue();
    m_pendingQueue.append(task);
    report();
    startTasks();
}

void TaskQueueService::pauseTask(const QString &taskId)
{
    Running *entry = findRunning(taskId);
    if (!entry || entry->task->status != TaskStatus::running)
        return;
    entry->task->pause();
    announce(entry->task);
    report();
}

void TaskQueueService::resumeTask(const QString &taskId)
{
    Running *entry = findRunning(taskId);
    if (!entry || entry->task->status != TaskStatus::paused)
        return;
    entry->task->resume();
    announce(entry->task);
    report();
}

void TaskQueueService::reorder(int oldIndex, int newIndex)
{
    const qsizetype length = m_pendingQueue.size();
    if (oldIndex < 0 || oldIndex >= length || newIndex < 0 || newIndex >= length)
        return;
    m_pendingQueue.move(oldIndex, newIndex);
    report();
}

TaskQueueService::Running *TaskQueueService::findRunning(const QString &taskId)
{
    const auto at = std::find_if(m_runningTasks.begin(), m_runningTasks.end(),
                                 [&taskId](const Running &entry) { return entry.task->id == taskId; });
    return at == m_runningTasks.end() ? nullptr : &*at;
}

TaskQueueService::Running *TaskQueueService::findRunningBySerial(quint64 serial)
{
    const auto at = std::find_if(m_runningTasks.begin(), m_runningTasks.end(),
                                 [serial](const Running &entry) { return entry.serial == serial; });
    return at == m_runningTasks.end() ? nullptr : &*at;
}

void TaskQueueService::announce(const TaskPtr &task)
{
    Q_EMIT taskUpdated(task);
}

void TaskQueueService::report()
{
    Q_EMIT statusChanged(status());
}
