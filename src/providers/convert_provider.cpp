#include "providers/convert_provider.h"

#include "core/support/debug_log.h"
#include "core/support/quorvel_exception.h"
#include "models/convert_task.h"
#include "services/convert_presets.h"
#include "services/convert_service.h"
#include "services/output_path.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace {
ConvertSettings initialSettings()
{
    ConvertSettings settings;
    settings.outputFormat = ContainerFormat::mp4;
    settings.videoSettings = VideoSettings::standard();
    settings.audioSettings = AudioSettings{};
    return settings;
}
} // namespace

ConvertProvider::ConvertProvider(ConvertService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_settings(initialSettings())
{
    qRegisterMetaType<BatchOutcome>();
}

void ConvertProvider::setMaxConcurrentTasks(int limit)
{
    m_maxConcurrentTasks = std::max(1, limit);
}

bool ConvertProvider::isConverting() const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(),
                       [](const TaskPtr &task) { return task->status == TaskStatus::running; });
}

void ConvertProvider::setOutputFormat(ContainerFormat format)
{
    m_settings = m_settings.copyWith({.outputFormat = format});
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

QString ConvertProvider::buildOutputPath(const QString &inputPath) const
{
    return buildConvertOutputPath(inputPath, m_outputDirectory, m_settings.outputFormat,
                                  QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<ConvertProvider::TaskPtr> ConvertProvider::addTask(QString inputPath)
{
    QPointer guard(this);
    TaskPtr task = co_await m_service.createTask(inputPath, buildOutputPath(inputPath), m_settings);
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
    for (const QString &path : inputPaths) {
        created.append(co_await addTask(path));
        if (!guard)
            break;
    }
    co_return created;
}

QCoro::Task<> ConvertProvider::startTask(TaskPtr task)
{
    debugLog(QStringLiteral("[ConvertProvider] Starting task: ") + task->id);
    debugLog(QStringLiteral("[ConvertProvider] Input: ") + task->inputPath);
    debugLog(QStringLiteral("[ConvertProvider] Output: ") + task->outputPath);
    m_currentTask = task;
    m_inFlight.insert(task->id);
    Q_EMIT changed();

    QPointer guard(this);
    auto run = m_service.convertFile(task);
    std::exception_ptr failure;
    connect(run.get(), &ConvertRun::progressed, run.get(), [guard](const ConvertProgress &progress) {
        debugLog(QStringLiteral("[ConvertProvider] Progress: %1% (%2)")
                     .arg(progress.progress * 100.0, 0, 'f', 1)
                     .arg(enumText(progress.state)));
        if (guard)
            Q_EMIT guard->changed();
    });
    connect(run.get(), &ConvertRun::errorOccurred, run.get(),
            [&failure](std::exception_ptr error) { failure = error; });
    run->start();
    co_await qCoro(run.get(), &ConvertRun::finished);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            debugLog(QStringLiteral("[ConvertProvider] Task error: ") + exceptionText(error));
        }
    } else {
        debugLog(QStringLiteral("[ConvertProvider] Task completed: ") + enumText(task->status));
    }
    if (guard) {
        m_inFlight.remove(task->id);
        Q_EMIT changed();
    }
}

QCoro::Task<> ConvertProvider::startAllPendingTasks()
{
    auto batch = std::make_shared<Batch>();
    for (const TaskPtr &task : std::as_const(m_tasks)) {
        if (task->status == TaskStatus::pending)
            batch->waiting.append(task);
    }
    m_batches.push_back(batch);
    QPointer guard(this);
    // Each lane is a coroutine that starts at once; awaiting them in turn waits for the last.
    const auto laneCount = std::clamp<qsizetype>(batch->waiting.size(), 1, m_maxConcurrentTasks);
    std::vector<QCoro::Task<>> lanes;
    for (qsizetype i = 0; i < laneCount; ++i)
        lanes.push_back(runBatchLane(batch));
    for (auto &lane : lanes)
        co_await lane;
    if (!guard)
        co_return;
    std::erase(m_batches, batch);
    if (!batch->started.isEmpty())
        Q_EMIT batchEnded(outcomeOf(*batch));
}

QCoro::Task<> ConvertProvider::runBatchLane(std::shared_ptr<Batch> batch)
{
    QPointer guard(this);
    while (guard && !batch->waiting.isEmpty()) {
        const TaskPtr task = batch->waiting.takeFirst();
        if (task->status != TaskStatus::pending || !m_tasks.contains(task) || m_inFlight.contains(task->id))
            continue;
        batch->started.append(task);
        co_await startTask(task);
    }
}

BatchOutcome ConvertProvider::outcomeOf(const Batch &batch)
{
    BatchOutcome outcome;
    outcome.stoppedByUser = batch.stoppedByUser;
    for (const TaskPtr &task : batch.started) {
        // A run that ended in an error may leave its task as it was (an input that vanished
        // is refused before FFmpeg starts): it did not succeed, so it counts as failed.
        if (task->status == TaskStatus::completed) {
            ++outcome.completed;
            outcome.outputPaths.append(task->outputPath);
        } else if (task->status == TaskStatus::cancelled) {
            ++outcome.cancelled;
        } else {
            ++outcome.failed;
        }
    }
    return outcome;
}

QCoro::Task<bool> ConvertProvider::cancelTask(TaskPtr task)
{
    co_return co_await m_service.cancelTask(task->id);
}

QCoro::Task<> ConvertProvider::cancelAllTasks()
{
    for (const auto &batch : m_batches)
        batch->stoppedByUser = true;
    co_await m_service.cancelAllTasks();
}

QCoro::Task<> ConvertProvider::retryTask(TaskPtr task)
{
    if (task->status != TaskStatus::failed && task->status != TaskStatus::cancelled)
        co_return;
    QPointer guard(this);
    TaskPtr fresh = co_await m_service.createTask(task->inputPath, task->outputPath, task->settings);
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
    m_tasks.removeIf([&id](const TaskPtr &entry) { return entry->id == id; });
    m_service.removeTask(id);
    if (m_currentTask && m_currentTask->id == id)
        m_currentTask.reset();
    Q_EMIT changed();
}

void ConvertProvider::clearCompletedTasks()
{
    m_tasks.removeIf([](const TaskPtr &task) {
        return task->status == TaskStatus::completed || task->status == TaskStatus::failed
            || task->status == TaskStatus::cancelled;
    });
    m_service.clearCompletedTasks();
    Q_EMIT changed();
}

QCoro::Task<> ConvertProvider::dispose()
{
    co_await m_service.dispose();
}
