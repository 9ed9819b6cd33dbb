/*
 * Turns byte counts and durations into display text. The size functions pick the largest unit that
 * the value reaches, in steps of 1024, and differ in their rounding below a megabyte; neither
 * keeps any state.
 */
#include "widgets/convert/media_text.h"

namespace mediatext {

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;
} // namespace

QString fileSize(qint64 bytes)
{
    if (bytes < kKiB)
        return QStringLiteral("%1 B").arg(bytes);
    // The cast comes before the division, since whole-number division would drop the fraction:
    // 1536 / 1024 would give 1, not 1.5.
    if (bytes < kMiB)
        return QStringLiteral("%1 KB").arg(double(bytes) / kKiB, 0, 'f', 1);
    if (bytes >= kGiB)
        return QStringLiteral("%1 GB").arg(double(bytes) / kGiB, 0, 'f', 2);
    return QStringLiteral("%1 MB").arg(double(bytes) / kMiB, 0, 'f', 1);
}

QString estimate(qint64 bytes)
{
    if (bytes >= kGiB)
        return QStringLiteral("%1 GB").arg(double(bytes) / kGiB, 0, 'f', 2);
    if (bytes >= kMiB)
        return QStringLiteral("%1 MB").arg(double(bytes) / kMiB, 0, 'f', 1);
    // No decimals here: 12000 bytes are 11.72 KB and read "12 KB".
    if (bytes >= kKiB)
        return QStringLiteral("%1 KB").arg(double(bytes) / kKiB, 0, 'f', 0);
    return QStringLiteral("%1 B").arg(bytes);
}

QString clock(std::chrono::microseconds duration)
{
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 hours = total / 3600;
    // Minutes past the full hours: 3787 seconds give 63 minutes in all, 63 % 60 = 3, and so
    // 1:03:07.
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace mediatext
