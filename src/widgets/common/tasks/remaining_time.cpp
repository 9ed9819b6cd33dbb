/*
 * Writes a duration as its two largest units, or as seconds alone below a minute, dropping any
 * fraction of a second.
 */
#include "widgets/common/tasks/remaining_time.h"

QString formatRemainingTime(std::chrono::microseconds remaining, TimeUnits units)
{
    const bool words = units == TimeUnits::words;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    // 3900 seconds give 3900 / 3600 = 1 and 65 % 60 = 5, so "1h 5m".
    if (seconds >= 3600)
        return (words ? QStringLiteral("%1시간 %2분") : QStringLiteral("%1h %2m"))
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60);
    if (seconds >= 60)
        return (words ? QStringLiteral("%1분 %2초") : QStringLiteral("%1m %2s")).arg(seconds / 60).arg(seconds % 60);
    return (words ? QStringLiteral("%1초") : QStringLiteral("%1s")).arg(seconds);
}
