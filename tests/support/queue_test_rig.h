#pragma once

#include "base/platform/tool_search.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "services/convert_presets.h"
#include "services/convert_service.h"
#include "services/task_queue_service.h"
#include "standin_tool.h"
#include "tool_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

// Tests put tasks straight into the queue, without a convert page, to drive its rules.
class TaskQueueTestAccess
{
public:
    static void enqueue(TaskQueueService &queue, std::shared_ptr<ConvertTask> task)
    {
        queue.enqueue(QList<std::shared_ptr<ConvertTask>>{std::move(task)});
    }
};

namespace queue_scripts {
// Hangs until killed.
inline QString hang()
{
    return QStringLiteral("sleep:60000");
}
// Fails at once, as FFmpeg does on a bad option.
inline QString fail()
{
    return QStringLiteral("err:Unrecognized option 'boom'\\n\nexit:1");
}
} // namespace queue_scripts

// The services wired as the application wires them, plus a queue and a record of its events.
struct QueueRig
{
    FFmpegWrapper ffmpeg;
    ProcessManager probeRunner;
    FFprobeWrapper ffprobe{probeRunner};
    ConvertService convert{ffmpeg, ffprobe};
    TaskQueueService queue{convert};
    QList<QueueStatus> reports;
    QList<std::shared_ptr<ConvertTask>> updates;

    QueueRig()
    {
        ffmpeg.processManager().setKillGracePeriod(std::chrono::milliseconds{100});
        QObject::connect(&queue, &TaskQueueService::statusChanged, [this](const QueueStatus &s) { reports << s; });
        QObject::connect(&queue, &TaskQueueService::taskUpdated,
                         [this](const std::shared_ptr<ConvertTask> &t) { updates << t; });
    }
    ~QueueRig()
    {
        waitForTask(queue.cancelAll()); // nothing queued starts while the rig goes
        waitForTask(ffmpeg.cancelAll());
        QTest::qWait(50); // let the killed runs deliver their end
    }
    Q_DISABLE_COPY_MOVE(QueueRig)

    void enqueue(const std::shared_ptr<ConvertTask> &task) { TaskQueueTestAccess::enqueue(queue, task); }
    void clearRecords()
    {
        reports.clear();
        updates.clear();
    }
    // Waits until FFmpeg (real or stand-in) runs for the task.
    bool processRuns(const QString &taskId)
    {
        return QTest::qWaitFor([&] {
            const auto entry = ffmpeg.processManager().getProcess(taskId);
            return entry && entry->state == ProcessState::running;
        });
    }
};
