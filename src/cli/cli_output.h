#pragma once

#include <QString>

// Small text helpers for the command-line tool's human-readable output.
QString formatByteSize(qint64 bytes); // "83.2 KB", "1.5 GB"
// Text from outside (a catalogue, a server) made safe for a terminal: control characters and
// the marks that reorder text are shown as escapes ("\x1b", "\u202e") instead of acting.
QString visibleText(const QString &text);
