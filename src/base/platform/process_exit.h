#pragma once

class QProcess;

// The exit code of a finished process in the form the rest of the system expects: the
// program's own code, or on POSIX systems the negated signal number when a signal ended it
// (so a terminated tool reads -15, as it would from the shell's point of view).
int processExitCode(const QProcess &process);
