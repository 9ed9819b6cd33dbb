#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

// Shows a short message in the desktop's notification area.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Returns at once; a desktop without a notification service shows nothing.
    virtual void notify(const QString &summary, const QString &body) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus
// connection: the session bus unless another connection is given. The session bus is only
// reached when the first notification is sent, and then off the window's thread: a bus that
// accepts connections but never answers must not hold up the start or freeze the window.
class FreedesktopNotifier final : public DesktopNotifier
{
public:
    FreedesktopNotifier() = default;
    explicit FreedesktopNotifier(QDBusConnection bus);
    void notify(const QString &summary, const QString &body) override;

private:
    std::optional<QDBusConnection> m_bus;
};
