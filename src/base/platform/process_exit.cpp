/*
 * Folds QProcess's exit status and code into one number, negative after a crash: 15 becomes -15,
 * and 0 becomes -1.
 */
#include "base/platform/process_exit.h"

#include <QProcess>

int processExitCode(const QProcess &process)
{
#ifdef Q_OS_WIN
    return process.exitCode();
#else
    if (process.exitStatus() == QProcess::CrashExit)
        return process.exitCode() > 0 ? -process.exitCode() : -1;
    return process.exitCode();
#endif
}
