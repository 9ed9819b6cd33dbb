#pragma once

#include "base/support/enum_traits.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QProcess;

// Which output a line came from. The C library reserves the names stdout and stderr as
// macros, so the values are capitalised; their text forms are "LineType.stdout" and
// "LineType.stderr".
enum class LineType { Stdout, Stderr };

enum class ProcessState { running, completed, failed, cancelled };

QUORVEL_ENUM_TRAITS(LineType, "stdout", "stderr")
QUORVEL_ENUM_TRAITS(ProcessState, "running", "completed", "failed", "cancelled")

// Outcome of ProcessManager::run. `exitCode` is -1 after a time-out or a failure, and
// `stderrText` then explains what happened.
struct ProcessResult
{
    int exitCode = -1;
    QString stdoutText;
    QString stderrText;
    std::chrono::microseconds duration{0};
    // Stopped for running past its time limit: the program said nothing about the question.
    bool timedOut = false;

    QString toString() const;
};

// One line of a streamed run, without its terminator.
struct ProcessLine
{
    LineType type = LineType::Stdout;
    QString text;

    QString toString() const;
};

// A process started by ProcessManager::runWithStream. The runner keeps the record after the
// process has ended so that its owner can read the final state and exit code.
class RunningProcess final
{
public:
    QPointer<QProcess> process;
    ProcessState state = ProcessState::running;
    std::optional<int> exitCode;

    void _complete(int code);
    void _cancel();
};
