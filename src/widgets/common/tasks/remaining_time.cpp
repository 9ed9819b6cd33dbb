#include "widgets/common/tasks/remaining_time.h"

QString formatRemainingTime(std::chrono::microseconds remaining)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m").arg(seconds / 3600).arg(seconds / 60 % 60);
    if (seconds >= 60)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1s").arg(seconds);
}
