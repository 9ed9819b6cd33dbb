/*
 * Renders process results and output lines as text, and records how a process ended.
 */
#include "engine/process/process_types.h"

#include "base/support/duration_format.h"

QString ProcessResult::toString() const
{
    return QStringLiteral("ProcessResult(exitCode: %1, duration: %2)").arg(exitCode).arg(formatDuration(duration));
}

QString ProcessLine::toString() const
{
    return QStringLiteral("[%1] %2").arg(enumText(type), text);
}

void RunningProcess::_complete(int code)
{
    exitCode = code;
    // A cancelled entry stays cancelled when its process exits later; only the exit code is added.
    if (state == ProcessState::running)
        state = code == 0 ? ProcessState::completed : ProcessState::failed;
}

void RunningProcess::_cancel()
{
    state = ProcessState::cancelled;
}
