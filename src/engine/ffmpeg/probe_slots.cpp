#include "engine/ffmpeg/probe_slots.h"

#include <QCoro/QCoroSignal>
#include <QThread>

#include <algorithm>

namespace {
// One waiter's place in the queue; it lives on the waiting coroutine's frame. Its answer
// comes from the event loop, never from inside the call that settled it, so a caller that
// cancels or releases is not re-entered by the coroutine it lets go.
class ProbeTurn final : public QObject
{
    Q_OBJECT

public:
    bool isSettled() const { return m_settled; }
    bool isGranted() const { return m_granted; }
    void settle(bool granted)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_granted = granted;
        // Dropped with the turn itself, should its coroutine be gone by then.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT settled(); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    bool m_granted = false;
};

ProbeTurn *turnOf(const QPointer<QObject> &entry)
{
    return static_cast<ProbeTurn *>(entry.data());
}
} // namespace

void ProbeCancellation::cancel()
{
    m_state->cancelled = true;
    if (ProbeTurn *turn = turnOf(m_state->waiting))
        turn->settle(false);
}

ProbeSlots::ProbeSlots(QObject *parent)
    : QObject(parent)
    , m_limit(defaultLimit())
{
}

ProbeSlots::~ProbeSlots()
{
    for (const QPointer<QObject> &entry : m_queue) {
        if (ProbeTurn *turn = turnOf(entry))
            turn->settle(false);
    }
}

int ProbeSlots::defaultLimit()
{
    return std::max(1, QThread::idealThreadCount());
}

void ProbeSlots::setLimit(int limit)
{
    m_limit = std::max(1, limit);
    grant();
}

qsizetype ProbeSlots::waiting() const
{
    return std::count_if(m_queue.cbegin(), m_queue.cend(), [](const QPointer<QObject> &entry) {
        const ProbeTurn *turn = turnOf(entry);
        return turn && !turn->isSettled();
    });
}

QCoro::Task<bool> ProbeSlots::acquire(ProbeCancellation cancellation)
{
    if (cancellation.isCancelled())
        co_return false;
    // A free slot means nobody waits: every release and every raise of the limit hands the
    // free slots to the queue first.
    if (m_running < m_limit) {
        ++m_running;
        co_return true;
    }
    ProbeTurn turn;
    m_queue.emplace_back(&turn);
    cancellation.m_state->waiting = &turn;
    co_await qCoro(&turn, &ProbeTurn::settled);
    // `this` may be gone by now; only the turn on this frame is read.
    co_return turn.isGranted();
}

void ProbeSlots::release()
{
    if (m_running > 0)
        --m_running;
    grant();
}

void ProbeSlots::grant()
{
    while (m_running < m_limit && !m_queue.empty()) {
        ProbeTurn *turn = turnOf(m_queue.front());
        m_queue.pop_front();
        // A withdrawn turn (settled, or its coroutine gone) takes no slot.
        if (!turn || turn->isSettled())
            continue;
        ++m_running;
        turn->settle(true);
    }
}

#include "probe_slots.moc"
