#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a short message in the desktop's notification area.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Returns at once; a desktop without a notification service shows nothing.
    virtual void notify(const QString &summary, const QString &body) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus
// connection: the session bus unless another connection is given.
class FreedesktopNotifier final : public DesktopNotifier
{
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    void notify(const QString &summary, const QString &body) override;

private:
    QDBusConnection m_bus;
};
