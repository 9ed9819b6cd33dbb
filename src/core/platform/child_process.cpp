/*
 * Makes the child lead its own process group, between fork and exec.
 */
#include "core/platform/child_process.h"

#include <QProcess>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

void useOwnProcessGroup(QProcess &process)
{
#ifndef Q_OS_WIN
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#else
    Q_UNUSED(process);
#endif
}
