/*
 * Writes local times as ISO 8601 text with three or six fractional digits, and reads the clock in
 * whole microseconds.
 */
#include "core/support/iso_time.h"

#include <QDateTime>

QString formatIso8601Local(LocalTime time)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Floor division, so times before 1970 still split into a millisecond and its remainder.
    qint64 millis = micros / 1000;
    qint64 extraMicros = micros % 1000;
    // For -1 µs the division gives 0 and -1, which become -1 ms and 999 µs.
    if (extraMicros < 0) {
        extraMicros += 1000;
        --millis;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // With 45 µs left over, ".123" becomes ".123045".
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

LocalTime localNow()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}
