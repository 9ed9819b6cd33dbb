/*
 * Turns FFmpeg's progress output into ConvertProgress events. Key=value lines collect in a buffer
 * until the "progress" key closes the block, while status lines from standard error are matched by
 * pattern and yield an event at once. Both paths update the same member readings, so a value that
 * one line leaves out can still come from an earlier one. The closing events for a completed,
 * failed or cancelled run are built from those last readings without changing them.
 */
#include "engine/ffmpeg/ffmpeg_progress_parser.h"

#include "base/support/debug_log.h"
#include "base/support/duration_format.h"
#include "base/support/json_read.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using std::chrono::microseconds;

namespace {
std::optional<qint64> integerOf(const QString &text)
{
    return jsonread::parseInteger(text);
}

// FFmpeg never means "nan" or "inf" as a rate; refusing them keeps the remaining time finite.
std::optional<double> realOf(const QString &text)
{
    const auto value = jsonread::parseDecimal(text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Absent when the buffer lacks the key, so a block that omits a field clears it.
std::optional<qint64> integerOf(const QHash<QString, QString> &buffer, const QString &key)
{
    const auto found = buffer.constFind(key);
    return found == buffer.cend() ? std::nullopt : integerOf(*found);
}

std::optional<double> realOf(const QHash<QString, QString> &buffer, const QString &key)
{
    const auto found = buffer.constFind(key);
    return found == buffer.cend() ? std::nullopt : realOf(*found);
}

// Reads "<value><suffix>" into target; anything else (FFmpeg's N/A, a missing key) keeps
// the value read earlier.
void readSuffixed(const QHash<QString, QString> &buffer, const QString &key, QLatin1String suffix,
                  std::optional<double> &target)
{
    const auto found = buffer.constFind(key);
    // "1.5x" gives 1.5. The suffix alone decides whether target is written, so a number that
    // cannot be read before a matching suffix clears target instead of keeping it.
    if (found != buffer.cend() && found->endsWith(suffix))
        target = realOf(found->chopped(suffix.size()));
}

// a * factor + add for non-negative operands, absent on overflow: a report line can hold
// any number of digits.
std::optional<qint64> scaleAndAdd(qint64 a, qint64 factor, qint64 add)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // Dividing the limit instead of multiplying a keeps the test itself from overflowing. With
    // factor 1024 and add 0, the largest a accepted is 9007199254740991. The factor must not be
    // zero.
    if (a > (max - add) / factor)
        return std::nullopt;
    return a * factor + add;
}

// hours:minutes:seconds.fraction of a status report, to the microsecond.
std::optional<microseconds> reportTime(const QRegularExpressionMatch &match)
{
    const auto hours = integerOf(match.captured(1));
    const auto minutes = integerOf(match.captured(2));
    const auto seconds = integerOf(match.captured(3));
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // The digits after the point are a decimal fraction, not a count: ".5" is half a second.
    const qint64 fraction = match.capturedView(4).left(6).toString().leftJustified(6, QLatin1Char('0')).toLongLong();

    // Each step runs only if the one before it did not overflow. For 01:02:03.45 the total goes
    // 60, 62, 3720, 3723, then 3723450000 microseconds, with the fraction "45" padded to 450000.
    auto total = scaleAndAdd(*hours, 60, 0);
    if (total)
        total = scaleAndAdd(*total, 1, *minutes);
    if (total)
        total = scaleAndAdd(*total, 60, 0);
    if (total)
        total = scaleAndAdd(*total, 1, *seconds);
    if (total)
        total = scaleAndAdd(*total, 1'000'000, fraction);
    if (!total)
        return std::nullopt;
    return microseconds{*total};
}

template<class T>
QString optionalText(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

// QString::number takes no duration, so this overload is needed; being no template, it wins over
// the one above for microseconds.
QString optionalText(const std::optional<microseconds> &value)
{
    return value ? formatDuration(*value) : QStringLiteral("none");
}

// Returns a temporary, so the pointer from constData() is good only until the end of the statement
// that calls this.
QByteArray scope(const char *operation)
{
    return QByteArrayLiteral("FFmpegProgressParser.") + operation;
}
} // namespace

FFmpegProgressParser::FFmpegProgressParser(QString taskId, microseconds totalDuration)
    : m_taskId(std::move(taskId))
    , m_totalDuration(totalDuration)
{
    debugLog("FFmpegProgressParser.FFmpegProgressParser",
             QStringLiteral("taskId: %1, totalDuration: %2").arg(m_taskId, formatDuration(m_totalDuration)));
}

std::optional<ConvertProgress> FFmpegProgressParser::parseProgressLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt; // also covers the empty line
    const QString key = trimmed.left(equals);
    // Only the first "=" splits the line, so a value may hold more of them. A key repeated within
    // a block replaces its earlier value.
    m_progressBuffer.insert(key, trimmed.mid(equals + 1));
    if (key != QLatin1String("progress"))
        return std::nullopt;
    return buildProgressFromBuffer("parseProgressLine");
}

ConvertProgress FFmpegProgressParser::buildProgressFromBuffer(const char *operation)
{
    const auto &buffer = m_progressBuffer;
    // Frame, fps and total size are assigned outright and become absent when this block lacks
    // them. Bitrate, speed and current time instead keep their last reading, so progress does not
    // fall back to 0 when a block has no time.
    m_frame = integerOf(buffer, QStringLiteral("frame"));
    m_fps = realOf(buffer, QStringLiteral("fps"));
    m_totalSize = integerOf(buffer, QStringLiteral("total_size"));
    readSuffixed(buffer, QStringLiteral("bitrate"), QLatin1String("kbits/s"), m_bitrate);
    readSuffixed(buffer, QStringLiteral("speed"), QLatin1String("x"), m_speed);

    // Both keys hold microseconds: FFmpeg's out_time_ms has always been misnamed.
    if (const auto us = integerOf(buffer, QStringLiteral("out_time_us")))
        m_currentTime = microseconds{*us};
    else if (const auto ms = integerOf(buffer, QStringLiteral("out_time_ms")))
        m_currentTime = microseconds{*ms};

    // Any value other than "end" counts as running.
    const TaskStatus state = buffer.value(QStringLiteral("progress")) == QLatin1String("end") ? TaskStatus::completed
                                                                                              : TaskStatus::running;
    const ConvertProgress progress = event(fraction(operation), state);
    // Emptied only after the last read, since buffer refers to this same member. Without this, a
    // field missing from the next block would be filled with this block's value.
    m_progressBuffer.clear();
    traceEvent(operation, progress);
    return progress;
}

std::optional<ConvertProgress> FFmpegProgressParser::parseStderrLine(const QString &line)
{
    // A line that passes this test yields an event even if no pattern below matches; it then
    // repeats the earlier readings.
    if (!line.contains(QLatin1String("frame=")) && !line.contains(QLatin1String("time=")))
        return std::nullopt;

    // The patterns are static so that they are compiled once, not per line. They allow blanks
    // after "=" because FFmpeg pads its columns, as in "frame=  120".
    static const QRegularExpression framePattern(QStringLiteral(R"(frame=\s*(\d+))"));
    static const QRegularExpression fpsPattern(QStringLiteral(R"(fps=\s*([\d.]+))"));
    static const QRegularExpression bitratePattern(QStringLiteral(R"(bitrate=\s*([\d.]+)kbits/s)"));
    static const QRegularExpression speedPattern(QStringLiteral(R"(speed=\s*([\d.]+)x)"));
    static const QRegularExpression sizePattern(QStringLiteral(R"(size=\s*(\d+)kB)"));
    // Digits must follow "time=" directly, so "time=N/A" or a negative time does not match and the
    // earlier time stands.
    static const QRegularExpression timePattern(QStringLiteral(R"(time=(\d+):(\d+):(\d+)\.(\d+))"));

    if (const auto match = framePattern.match(line); match.hasMatch())
        m_frame = integerOf(match.captured(1));
    if (const auto match = fpsPattern.match(line); match.hasMatch())
        m_fps = realOf(match.captured(1));
    if (const auto match = bitratePattern.match(line); match.hasMatch())
        m_bitrate = realOf(match.captured(1));
    if (const auto match = speedPattern.match(line); match.hasMatch())
        m_speed = realOf(match.captured(1));
    if (const auto match = sizePattern.match(line); match.hasMatch()) {
        if (const auto kilobytes = integerOf(match.captured(1))) {
            // The report counts in units of 1024 bytes, so 512kB is stored as 524288. A size too
            // large for 64 bits leaves the previous one in place.
            if (const auto bytes = scaleAndAdd(*kilobytes, 1024, 0))
                m_totalSize = *bytes;
        }
    }
    if (const auto match = timePattern.match(line); match.hasMatch()) {
        if (const auto time = reportTime(match))
            m_currentTime = *time;
    }

    // A status line does not tell whether the run has ended, so the state here is running even for
    // the last one.
    const ConvertProgress progress = event(fraction("parseStderrLine"), TaskStatus::running);
    traceEvent("parseStderrLine", progress);
    return progress;
}

// Forces the fraction to 1 and the time to the full duration, because the last reading can stop
// short, say at 58.9 s of 60 s. Only the returned event is changed, not m_currentTime.
ConvertProgress FFmpegProgressParser::completed() const
{
    ConvertProgress progress = event(1.0, TaskStatus::completed);
    progress.currentTime = m_totalDuration;
    traceEvent("completed", progress);
    return progress;
}

// Keeps the point the run had reached: a failure at 30 s of 120 s reports 0.25, and one before any
// time was read reports 0.
ConvertProgress FFmpegProgressParser::failed() const
{
    const ConvertProgress progress = event(fraction("failed"), TaskStatus::failed);
    traceEvent("failed", progress);
    return progress;
}

ConvertProgress FFmpegProgressParser::cancelled() const
{
    const ConvertProgress progress = event(fraction("cancelled"), TaskStatus::cancelled);
    traceEvent("cancelled", progress);
    return progress;
}

// The fraction is passed in rather than computed here because completed() overrides it. Frame,
// fps, bitrate and size are not put into the event; they show up only in the trace.
ConvertProgress FFmpegProgressParser::event(double progress, TaskStatus state) const
{
    ConvertProgress result;
    result.progress = progress;
    result.speed = m_speed;
    result.currentTime = m_currentTime;
    result.totalDuration = m_totalDuration;
    result.state = state;
    return result;
}

double FFmpegProgressParser::fraction(const char *operation) const
{
    // A probe can report no duration (streams, some images); a fraction of nothing is 0.
    if (!m_currentTime || m_totalDuration < microseconds{1}) {
        // The operation names the public method that asked, so the log shows which path had no
        // time or duration to work with.
        debugLog(scope(operation).constData(),
                 QStringLiteral("Cannot calculate progress: currentTime: %1, totalDuration: %2")
                     .arg(optionalText(m_currentTime), formatDuration(m_totalDuration)));
        return 0.0;
    }
    // Both counts become double first, as integer division would give 0 until the very end.
    const double value = static_cast<double>(m_currentTime->count()) / static_cast<double>(m_totalDuration.count());
    // The time read can pass the probed duration or be negative: 61 s of 60 s gives 1, and -0.02 s
    // gives 0.
    return std::clamp(value, 0.0, 1.0);
}

void FFmpegProgressParser::traceEvent(const char *operation, const ConvertProgress &progress) const
{
    // The single arg() call fills the markers in one pass, so a "%" inside an inserted text is not
    // taken for another marker. It accepts only strings, which is why the numbers are converted
    // first.
    debugLog(scope(operation).constData(),
             QStringLiteral("progress: %1, state: %2, currentTime: %3, speed: %4, eta: %5, frame: %6, "
                            "fps: %7, bitrate: %8, totalSize: %9")
                 .arg(QString::number(progress.progress), enumText(progress.state), optionalText(progress.currentTime),
                      optionalText(progress.speed), optionalText(progress.eta()), optionalText(m_frame),
                      optionalText(m_fps),
                      m_bitrate ? QString::number(*m_bitrate) + QLatin1String("kbits/s") : optionalText(m_bitrate),
                      optionalText(m_totalSize)));
}
