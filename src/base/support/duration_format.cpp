/*
 * Splits a microsecond count into clock fields and writes the sign separately, so the divisions
 * work on a non-negative number.
 */
#include "base/support/duration_format.h"

QString formatDuration(std::chrono::microseconds duration)
{
    qint64 us = duration.count();
    const bool negative = us < 0;
    // Work on the magnitude in unsigned arithmetic so the most negative value cannot overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(us) : quint64(us);
    const quint64 micros = magnitude % 1'000'000;
    // 3,725,000,042 microseconds leave 42 micros and 3725 seconds, written as 1:02:05.000042.
    // Hours are not wrapped at 24.
    const quint64 totalSeconds = magnitude / 1'000'000;
    const quint64 seconds = totalSeconds % 60;
    const quint64 minutes = (totalSeconds / 60) % 60;
    const quint64 hours = totalSeconds / 3600;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}
