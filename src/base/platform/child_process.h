#pragma once

#include <QtGlobal>

class QProcess;

// Prepares a child before it starts: it runs in a process group of its own, so that a Ctrl-C
// typed at the terminal reaches this program (which then cancels the tool cleanly) instead of
// killing the tool behind its back; and on Linux it dies with this program, so a crash or a
// SIGKILL never leaves an FFmpeg or curl writing files nobody will report.
void prepareChildProcess(QProcess &process);

// Signals the child's whole process group (the child and whatever it started), falling back
// to the child alone where groups do not exist. Safe to call for a process that has ended.
void terminateProcessTree(QProcess &process);
void killProcessTree(QProcess &process);
