#include "base/platform/child_process.h"

#include <QProcess>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

void prepareChildProcess(QProcess &process)
{
#ifndef Q_OS_WIN
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between fork and prctl; then nobody would send the signal.
        if (::getppid() != parent)
            ::_exit(127);
#endif
    });
#else
    Q_UNUSED(process);
#endif
}

namespace {
#ifndef Q_OS_WIN
void signalTree(QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    if (pid <= 0 || process.state() == QProcess::NotRunning)
        return;
    // A negative pid names the group; the child leads its own group (prepareChildProcess).
    if (::kill(-static_cast<pid_t>(pid), signal) != 0)
        ::kill(static_cast<pid_t>(pid), signal);
}
#endif
} // namespace

void terminateProcessTree(QProcess &process)
{
#ifndef Q_OS_WIN
    signalTree(process, SIGTERM);
#else
    process.terminate();
#endif
}

void killProcessTree(QProcess &process)
{
#ifndef Q_OS_WIN
    signalTree(process, SIGKILL);
#else
    process.kill();
#endif
}
