#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// One window per user. The first start holds a lock and listens on a local socket, both in
// the user's own runtime folder (mode 0700, so no other user can reach or take the name); a
// later start finds the lock held, hands its files over the socket and ends. The lock, not
// the socket, decides who is first: a socket file with no live holder of the lock is left
// over from a crash and is replaced, while a live instance's socket is never taken.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        first, // this start runs the window (also when no runtime folder can be used)
        handedOver, // the running window took the files; this start ends
        unanswered, // a window runs but did not take the files in time
    };

    static constexpr std::chrono::milliseconds kAnswerTime{5000};
    // A connection that has not finished its messages by then is closed.
    static constexpr std::chrono::milliseconds kConnectionLimit{10000};
    // Connections open at once; more are closed as they come.
    static constexpr int kMaxConnections = 16;
    // How often the window checks that it still listens.
    static constexpr std::chrono::milliseconds kListenCheck{1000};

    // `folder` holds the socket and its lock; by default the per-user runtime folder.
    explicit SingleInstance(QString folder = runtimeFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's private runtime folder ($XDG_RUNTIME_DIR, or a 0700 folder Qt makes in the
    // temporary folder); empty when none can be used safely.
    static QString runtimeFolder();
    // The socket's name: a path in the folder on Unix, a pipe name on Windows; both name the
    // user, so that two users of one machine each have their own window.
    QString serverName() const { return m_serverName; }

    // The token the launcher gave this start to bring a window forward: Wayland's
    // XDG_ACTIVATION_TOKEN, else X11's DESKTOP_STARTUP_ID. Read it before the application
    // object exists: Qt takes the X11 one for its own first window.
    static QString launcherActivationToken();

    // Becomes the first instance, or hands `files` (absolute paths) to the one that is, with
    // the launcher's activation token that lets that window take the focus.
    QCoro::Task<Role> claimOrHandOver(QStringList files, QString activationToken = {});

Q_SIGNALS:
    // A later start asked the window to come forward, with its files (absolute; may be none).
    void filesReceived(const QStringList &files, const QString &activationToken);

private:
    bool listen();
    void accept();
    QCoro::Task<bool> handOver(QStringList files, QString activationToken);

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
