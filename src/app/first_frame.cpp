#include "app/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace {
constexpr std::chrono::milliseconds kLongestWait{1000};

class FirstFrameHook final : public QObject
{
public:
    FirstFrameHook(QWidget *window, std::function<void()> work)
        : QObject(window)
        , m_window(window)
        , m_work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, &FirstFrameHook::fire);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's area is covered by its children, so the first paint may be any of
        // theirs; one pass paints the whole window, and a zero timer runs after that pass.
        if (event->type() == QEvent::Paint && !m_painted) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window) {
                m_painted = true;
                QCoreApplication::instance()->removeEventFilter(this);
                QTimer::singleShot(0, this, &FirstFrameHook::fire);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fire()
    {
        if (!m_work)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        work();
    }

    QWidget *m_window;
    std::function<void()> m_work;
    bool m_painted = false;
};
} // namespace

void runAfterFirstFrame(QWidget *window, std::function<void()> work)
{
    if (!window || !work)
        return;
    new FirstFrameHook(window, std::move(work));
}
