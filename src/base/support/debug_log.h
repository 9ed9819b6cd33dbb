#pragma once

#include <QString>

#include <functional>

// The one sink for the application's debug lines. Lines go to standard error unless a
// capture is installed (tests install one to assert on what the system reported).
void debugLog(const QString &line);
// "[scope] text", the usual shape: debugLog("FFmpegWrapper.convert", "...").
void debugLog(const char *scope, const QString &text);

using DebugLogSink = std::function<void(const QString &)>;

// Replaces the sink and returns the previous one; an empty sink restores standard error.
DebugLogSink setDebugLogSink(DebugLogSink sink);
