#include "app/startup_report.h"

#include "base/platform/process_cpu.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
class FirstFrameWatch final : public QObject
{
public:
    explicit FirstFrameWatch(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's own area is covered by its pages, so the first paint it gets may be
        // any child's: painting happens for the whole window in one pass.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && !m_seen && widget && widget->window() == m_window) {
            m_seen = true;
            // After the paint event has been handled, the frame is complete.
            QTimer::singleShot(0, this, [] {
                std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
            });
            QTimer::singleShot(2000, this, [] {
                std::printf("idle-rss-bytes %lld\n", static_cast<long long>(residentMemory().value_or(-1)));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};
} // namespace

void reportStartupIfAsked(QWidget *window)
{
    if (qEnvironmentVariableIsEmpty("QUORVEL_REPORT_STARTUP") || !window)
        return;
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatch(window));
}
