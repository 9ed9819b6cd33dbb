/*
 * Gives process states, output lines and results their text form, and records how a running
 * process ended.
 */
#include "core/process/process_types.h"

#include "core/support/duration_format.h"

QString lineTypeName(LineType type)
{
    return type == LineType::Stdout ? QStringLiteral("stdout") : QStringLiteral("stderr");
}

QString processStateName(ProcessState state)
{
    switch (state) {
    case ProcessState::running:
        return QStringLiteral("running");
    case ProcessState::completed:
        return QStringLiteral("completed");
    case ProcessState::failed:
        return QStringLiteral("failed");
    case ProcessState::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumerators; the caller then gets a null string.
    return {};
}

QString ProcessResult::toString() const
{
    return QStringLiteral("ProcessResult(exitCode: %1, duration: %2)").arg(exitCode).arg(formatDuration(duration));
}

QString ProcessLine::toString() const
{
    // The two-argument arg() fills both places in one pass, so a %1 inside the process's own
    // output stays as it is.
    return QStringLiteral("[LineType.%1] %2").arg(lineTypeName(type), text);
}

void RunningProcess::_complete(int code)
{
    exitCode = code;
    // A cancelled process stays cancelled whatever code it exits with.
    if (state == ProcessState::running)
        state = code == 0 ? ProcessState::completed : ProcessState::failed;
}

void RunningProcess::_cancel()
{
    state = ProcessState::cancelled;
}
