#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A session bus of the test's own (dbus-daemon from the Debian package "dbus"), made the
// process's session bus: create it before anything connects to the session bus.
class PrivateSessionBus final
{
public:
    PrivateSessionBus()
        : m_savedAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    ~PrivateSessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
        m_daemon.terminate();
        m_daemon.waitForFinished(2000);
    }
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

    bool isValid() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }

private:
    QByteArray m_savedAddress;
    QProcess m_daemon;
    QString m_address;
};
