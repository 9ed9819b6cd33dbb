#pragma once

class QProcess;

// Starts a long-running tool in a process group of its own, so that a Ctrl-C typed at the
// terminal reaches this program (which then cancels the tool cleanly) instead of killing the
// tool behind its back. A no-op where process groups do not exist.
void useOwnProcessGroup(QProcess &process);
