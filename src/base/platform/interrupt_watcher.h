#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns Ctrl-C (and a polite terminate request, or the terminal hanging up) into a signal on
// the event loop, so a command-line run can cancel its tool cleanly instead of dying
// mid-write.
class InterruptWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InterruptWatcher)

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    int count() const { return m_count; }
    // What a shell expects of a program that ends because of the request last received:
    // 128 plus the signal's number (130 for Ctrl-C).
    int exitStatus() const;

Q_SIGNALS:
    void interrupted(int count);

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_count = 0;
    int m_lastSignal = 2; // SIGINT
    QList<int> m_handled; // the signals this watcher took over; ignored ones are left alone
};
