#pragma once

class QWidget;

// For the start-up benchmark: with QUORVEL_REPORT_STARTUP set, prints the wall-clock time of
// the window's first painted frame, then, two seconds later, the resident memory, and quits.
void reportStartupIfAsked(QWidget *window);
