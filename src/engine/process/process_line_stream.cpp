/*
 * Holds a command until start passes it to the runner, which happens at most once. deliverEnd
 * emits finished a single time, however often it is called.
 */
#include "engine/process/process_line_stream.h"

#include "engine/process/process_manager.h"

ProcessLineStream::ProcessLineStream(ProcessManager *runner, QString executable, QStringList arguments, QString taskId)
    : m_runner(runner)
    , m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_taskId(std::move(taskId))
{
}

void ProcessLineStream::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_runner) {
        m_runner->launch(this, m_executable, m_arguments);
        return;
    }
    // Queued, so start returns before the error and then the end are emitted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT errorOccurred(QStringLiteral("Failed to start process: the process runner no longer exists"));
            deliverEnd();
        },
        Qt::QueuedConnection);
}

void ProcessLineStream::deliverEnd()
{
    if (m_finished)
        return;
    // Set before emitting, so a slot that calls back in cannot cause a second finished.
    m_finished = true;
    Q_EMIT finished();
}
