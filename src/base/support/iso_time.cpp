/*
 * Converts between time points and ISO 8601 text at microsecond precision. QDateTime handles the
 * calendar and the zones but stops at milliseconds, so both directions carry the finer digits
 * beside it and join them by hand.
 */
#include "base/support/iso_time.h"

#include <QDateTime>

QString formatIso8601Local(LocalTime time)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Floor division, so times before 1970 still split into a millisecond and its remainder.
    qint64 millis = micros / 1000;
    qint64 extraMicros = micros % 1000;
    // Division truncates toward zero: -1 microsecond gives millis 0 and remainder -1, corrected
    // here to millis -1 and remainder 999.
    if (extraMicros < 0) {
        extraMicros += 1000;
        --millis;
    }
    QString text
        = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

// Drops anything below a microsecond, the finest step the text form can write.
LocalTime localNow()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

#include <QRegularExpression>
#include <QTimeZone>

std::optional<LocalTime> parseIso8601(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                       "(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Parts left out are captured as empty text and read as 0, so a date alone means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime moment;
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        moment = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        moment = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        // "+05:30" becomes "0530" and 19800 seconds; "-08" has no minute digits and gives -28800.
        const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
        moment = QDateTime(date, time, QTimeZone(offset));
    }
    // Padding and cutting to six digits makes the fraction a microsecond count: "25" becomes
    // 250000, and digits past the sixth are dropped. The moment holds whole seconds, so adding it
    // is right before 1970 too.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 micros = moment.toMSecsSinceEpoch() * 1000 + fraction.toLongLong();
    return LocalTime(std::chrono::microseconds(micros));
}
