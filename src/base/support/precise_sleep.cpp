/*
 * Waits on a single-shot precise timer that lives in the coroutine's frame, so it survives the
 * suspension and is destroyed with it.
 */
#include "base/support/precise_sleep.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}
