#include "base/platform/desktop_notifier.h"

#include "base/platform/session_bus_call.h"
#include "base/support/debug_log.h"
#include "quorvel_version.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kCallTimeoutMs = 5000;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void FreedesktopNotifier::notify(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout);
    // -1 leaves the display time to the notification service. The desktop entry ties the
    // notification to the program (its settings, its icon, a click that raises its window).
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral(QUORVEL_APP_ID)}};
    call << QStringLiteral("Quorvel Pro") << 0U << QStringLiteral(QUORVEL_APP_ID) << summary << body << QStringList{}
         << hints << -1;
    if (m_bus) {
        if (!m_bus->isConnected()) {
            debugLog(QStringLiteral("[DesktopNotifier] No D-Bus connection: ") + summary);
            return;
        }
        // Asynchronous, so a desktop whose service is slow to start never holds up the window.
        auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, kCallTimeoutMs));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *self) {
            if (self->isError())
                debugLog(QStringLiteral("[DesktopNotifier] Not shown: ") + self->error().message());
            self->deleteLater();
        });
        return;
    }
    callSessionBusAside(call, kCallTimeoutMs, [summary](const QString &why) {
        debugLog(QStringLiteral("[DesktopNotifier] Not shown (%1): ").arg(why) + summary);
    });
}
