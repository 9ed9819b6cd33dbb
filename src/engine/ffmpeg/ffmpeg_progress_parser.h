#pragma once

#include "models/convert_task.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// Reads the output of one running conversion. FFmpeg is started with "-progress pipe:1", so
// standard output carries blocks of key=value lines closed by a "progress" line, while
// standard error carries the familiar one-line status reports; the caller hands every line to
// parseProgressLine and, when that yields nothing, to parseStderrLine. Values FFmpeg cannot
// give yet (N/A) leave what was read before, so an event never loses a known speed or time.
// One parser per conversion; not thread-safe.
class FFmpegProgressParser final
{
public:
    FFmpegProgressParser(QString taskId, std::chrono::microseconds totalDuration);

    const QString &taskId() const { return m_taskId; }
    std::chrono::microseconds totalDuration() const { return m_totalDuration; }

    // An event when the line closes a progress block ("progress=continue" or "progress=end").
    std::optional<ConvertProgress> parseProgressLine(const QString &line);
    // An event when the line is a status report (holds "frame=" or "time=").
    std::optional<ConvertProgress> parseStderrLine(const QString &line);

    // The final event once FFmpeg has ended.
    ConvertProgress completed() const;
    ConvertProgress failed() const;
    ConvertProgress cancelled() const;

private:
    ConvertProgress buildProgressFromBuffer(const char *operation);
    ConvertProgress event(double progress, TaskStatus state) const;
    double fraction(const char *operation) const;
    void traceEvent(const char *operation, const ConvertProgress &progress) const;

    QString m_taskId;
    std::chrono::microseconds m_totalDuration;

    QHash<QString, QString> m_progressBuffer;
    std::optional<std::chrono::microseconds> m_currentTime;
    std::optional<double> m_speed;
    std::optional<qint64> m_frame;
    std::optional<double> m_fps;
    std::optional<double> m_bitrate; // kbit/s
    std::optional<qint64> m_totalSize; // bytes
};
