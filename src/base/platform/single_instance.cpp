#include "base/platform/single_instance.h"

#include "base/platform/instance_message.h"
#include "base/support/debug_log.h"
#include "base/support/precise_sleep.h"

#include <QCoro/QCoroLocalSocket>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
}

// One connection's messages, read as they arrive; it ends itself on garbage, on an oversized
// frame, and when it has been open too long.
class HandOverConnection final : public QObject
{
public:
    HandOverConnection(QLocalSocket *socket, SingleInstance &owner)
        : QObject(socket)
        , m_socket(socket)
        , m_owner(owner)
    {
        connect(socket, &QLocalSocket::readyRead, this, &HandOverConnection::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(SingleInstance::kConnectionLimit, socket, [socket] { socket->abort(); });
    }

private:
    void read()
    {
        m_reader.append(m_socket->readAll());
        while (const auto payload = m_reader.next()) {
            if (const auto request = instancemessage::openRequestOf(*payload))
                Q_EMIT m_owner.filesReceived(request->files, request->activationToken);
            else
                debugLog("SingleInstance", QStringLiteral("an unknown message was ignored"));
            m_socket->write(QByteArray(1, instancemessage::kAck));
        }
        if (m_reader.broken()) {
            debugLog("SingleInstance", QStringLiteral("a connection that did not speak the protocol was closed"));
            m_socket->abort();
        }
    }

    QLocalSocket *m_socket;
    SingleInstance &m_owner;
    instancemessage::FrameReader m_reader;
};

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    const QString name = QStringLiteral("quorvel-pro-") + userTag();
#ifdef Q_OS_WIN
    m_serverName = name; // a pipe name; UserAccessOption keeps other users out
#else
    m_serverName = m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(name + QStringLiteral(".socket"));
#endif
    if (!m_folder.isEmpty())
        m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(name + QStringLiteral(".lock")));
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: whoever takes the lock next finds no socket to doubt.
    if (m_server)
        m_server->close();
}

QString SingleInstance::runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::launcherActivationToken()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

QCoro::Task<SingleInstance::Role> SingleInstance::claimOrHandOver(QStringList files, QString activationToken)
{
    if (!m_lock || m_serverName.isEmpty()) {
        debugLog("SingleInstance", QStringLiteral("no private runtime folder: this window runs on its own"));
        co_return Role::first;
    }
    // Only the holder's death frees the lock; its age means nothing for a window open for days.
    m_lock->setStaleLockTime(std::chrono::milliseconds{0});
    if (m_lock->tryLock(0)) {
        if (!listen())
            debugLog("SingleInstance", QStringLiteral("cannot listen on ") + m_serverName);
        co_return Role::first;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        debugLog("SingleInstance", QStringLiteral("the lock cannot be used: this window runs on its own"));
        co_return Role::first;
    }
    QPointer guard(this);
    const bool taken = co_await handOver(std::move(files), std::move(activationToken));
    if (!guard)
        co_return Role::unanswered;
    co_return taken ? Role::handedOver : Role::unanswered;
}

bool SingleInstance::listen()
{
    // Holding the lock, this is the only live instance: a socket there is a crashed one's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
        // QLocalServer stops listening for good when one accept fails (the process out of file
        // descriptors): the window looks for that and listens again, or a later start would
        // find no one to hand its files to until the window is restarted.
        auto *watch = new QTimer(this);
        watch->setInterval(kListenCheck);
        connect(watch, &QTimer::timeout, this, [this] {
            if (m_server->isListening())
                return;
            debugLog("SingleInstance",
                     QStringLiteral("the listener was closed (%1); listening again").arg(m_server->errorString()));
            QLocalServer::removeServer(m_serverName);
            m_server->listen(m_serverName);
        });
        watch->start();
    }
    return m_server->listen(m_serverName);
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each connection holds a descriptor for up to kConnectionLimit; a flood of them must
        // not use up the window's.
        if (m_server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).size() > kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new HandOverConnection(socket, *this);
    }
}

QCoro::Task<bool> SingleInstance::handOver(QStringList files, QString activationToken)
{
    const QDeadlineTimer deadline(kAnswerTime);
    QLocalSocket socket;
    auto coSocket = qCoro(socket);
    // The first instance may hold the lock but not listen yet: it is starting too.
    bool connected = false;
    while (!connected && !deadline.hasExpired()) {
        auto connecting = coSocket.connectToServer(m_serverName, QIODevice::ReadWrite, std::chrono::milliseconds{500});
        connected = co_await connecting;
        if (!connected) {
            auto pause = sleepPrecisely(std::chrono::milliseconds{100});
            co_await pause;
        }
    }
    if (!connected) {
        debugLog("SingleInstance", QStringLiteral("the running window does not listen: ") + socket.errorString());
        co_return false;
    }
    const QList<QByteArray> frames = instancemessage::openFrames(files, activationToken);
    for (const QByteArray &frame : frames)
        socket.write(frame);
    qsizetype acknowledged = 0;
    while (acknowledged < frames.size() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0) {
            auto waiting = coSocket.waitForReadyRead(std::chrono::milliseconds{deadline.remainingTime()});
            if (!co_await waiting)
                break;
        }
        acknowledged += socket.readAll().count(instancemessage::kAck);
    }
    socket.disconnectFromServer();
    if (acknowledged < frames.size())
        debugLog("SingleInstance", QStringLiteral("the running window did not take the files in time"));
    co_return acknowledged == frames.size();
}
