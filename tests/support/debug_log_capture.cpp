/*
 * Swaps the debug-log sink for one that appends to this object and restores the former one on
 * destruction, so nested captures must end in reverse order.
 */
#include "debug_log_capture.h"

DebugLogCapture::DebugLogCapture()
{
    m_previous = setDebugLogSink([this](const QString &line) { m_lines << line; });
}

DebugLogCapture::~DebugLogCapture()
{
    setDebugLogSink(std::move(m_previous));
}

QStringList DebugLogCapture::linesStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}
