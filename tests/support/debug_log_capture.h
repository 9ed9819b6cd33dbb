/*
 * Keeps the lines a capturing sink receives and the sink it replaced; copying is deleted because
 * the installed sink points at this one object.
 */
#pragma once

#include "base/support/debug_log.h"

#include <QStringList>

// Collects debug-log lines for the lifetime of the object.
class DebugLogCapture final
{
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture &) = delete;
    DebugLogCapture &operator=(const DebugLogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    QStringList linesStartingWith(const QString &prefix) const;

private:
    QStringList m_lines;
    DebugLogSink m_previous;
};
