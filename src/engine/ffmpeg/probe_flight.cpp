/*
 * Ends a flight at most once and resumes its waiters through one signal.
 */
#include "engine/ffmpeg/probe_flight.h"

#include <QCoro/QCoroSignal>

void ProbeFlight::end()
{
    if (m_ended)
        return;
    m_ended = true;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT ended(); }, Qt::QueuedConnection);
}

QCoro::Task<> ProbeFlight::wait()
{
    // The signal never repeats, so a late waiter would hang.
    if (m_ended)
        co_return;
    co_await qCoro(this, &ProbeFlight::ended);
}
