/*
 * Makes one blocking D-Bus call on a detached thread and queues a failure back to the application
 * object's thread; success is silent.
 */
#include "base/platform/session_bus_call.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <thread>

void callSessionBusAside(QDBusMessage call, int timeoutMs, std::function<void(const QString &)> onFailure)
{
    // The lambda owns what it uses: the thread is detached and can outlive this call.
    std::thread([call = std::move(call), timeoutMs, onFailure = std::move(onFailure)] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QString failure;
        if (!bus.isConnected())
            failure = QStringLiteral("no session bus");
        else if (const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
                 reply.type() == QDBusMessage::ErrorMessage)
            failure = reply.errorMessage();
        if (failure.isEmpty())
            return;
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [onFailure, failure] { onFailure(failure); }, Qt::QueuedConnection);
    }).detach();
}
