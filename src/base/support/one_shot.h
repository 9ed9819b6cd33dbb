#pragma once

#include <QObject>

// Something a coroutine can await that fires at most once, whatever fires it and however
// often. QCoro resumes an awaited signal through a queued call, and a signal that fires twice
// before that call arrives leaves a second call for an awaiter that is gone; awaiting a
// OneShot that lives on the coroutine's own frame avoids both problems.
class OneShot final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneShot)

public:
    OneShot() = default;

    bool hasFired() const { return m_fired; }
    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        Q_EMIT fired();
    }

Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};
