#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

// Lets the one who asked for a probe withdraw it: a probe still waiting for its turn is
// never started, one already running ends as it would. Copies share one state, so the asker
// keeps a copy and hands another to the probe.
class ProbeCancellation final
{
public:
    void cancel();
    bool isCancelled() const { return m_state->cancelled; }
    bool operator==(const ProbeCancellation &other) const { return m_state == other.m_state; }

private:
    friend class ProbeSlots;
    struct State
    {
        bool cancelled = false;
        QPointer<QObject> waiting; // the turn it holds in a queue while it waits
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A bounded number of FFprobe processes at once, first come first served. Every probe is a
// short single-threaded process start, so a list of files is read fastest with about one per
// core running; more would only share the cores and the disk. Everything stays on the event
// loop: the slots hand out turns, the processes are children of the program.
class ProbeSlots final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProbeSlots)

public:
    // The limit defaults to the number of cores.
    explicit ProbeSlots(QObject *parent = nullptr);
    // Everyone still waiting is told there will be no turn.
    ~ProbeSlots() override;

    static int defaultLimit();
    int limit() const { return m_limit; }
    // At least one; a raised limit hands out turns at once.
    void setLimit(int limit);
    int running() const { return m_running; }
    qsizetype waiting() const;

    // Completes when the caller may start its probe (true), or with false when the probe
    // was withdrawn while it waited or the slots went away. A true answer must be followed
    // by exactly one release().
    QCoro::Task<bool> acquire(ProbeCancellation cancellation);
    void release();

private:
    void grant();

    int m_limit;
    int m_running = 0;
    std::deque<QPointer<QObject>> m_queue; // the waiting turns, oldest first
};
