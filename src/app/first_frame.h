#pragma once

#include <functional>

class QWidget;

// Runs `work` once the window's first frame has been painted (or after a second, should the
// window not be painted by then: started minimised, or on a platform that never exposes it).
// Start-up work that the first frame does not show goes here, so the window appears first
// and the child processes and file reads come after, not in its way. Dropped with the window.
void runAfterFirstFrame(QWidget *window, std::function<void()> work);
