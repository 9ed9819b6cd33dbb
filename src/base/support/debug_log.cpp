/*
 * Sends each line to the installed sink, or to standard error as UTF-8 when there is none. The
 * scoped form only builds the text and passes it on, so both share one path.
 */
#include "base/support/debug_log.h"

#include <cstdio>

namespace {
DebugLogSink &currentSink()
{
    // Built on first use, so a line logged during static initialization finds a valid, empty sink.
    static DebugLogSink sink;
    return sink;
}
} // namespace

void debugLog(const QString &line)
{
    if (const auto &sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void debugLog(const char *scope, const QString &text)
{
    debugLog(QLatin1Char('[') + QLatin1String(scope) + QStringLiteral("] ") + text);
}

DebugLogSink setDebugLogSink(DebugLogSink sink)
{
    DebugLogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
