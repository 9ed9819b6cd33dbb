#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl-C (and a polite terminate request) into a signal on the event loop, so a
// command-line run can cancel its tool cleanly instead of dying mid-write.
class InterruptWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InterruptWatcher)

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    int count() const { return m_count; }

Q_SIGNALS:
    void interrupted(int count);

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_count = 0;
};
