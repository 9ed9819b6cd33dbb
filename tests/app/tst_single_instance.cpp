#include "base/platform/single_instance.h"
#include "base/support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace {
QByteArray frame(const QByteArray &payload, quint32 length)
{
    char header[4];
    qToBigEndian(length, header);
    return QByteArray("QVP1") + QByteArray(header, 4) + payload;
}

QByteArray frame(const QByteArray &payload)
{
    return frame(payload, static_cast<quint32>(payload.size()));
}

QStringList receivedFiles(const QSignalSpy &spy)
{
    QStringList files;
    for (const auto &emission : spy)
        files << emission.at(0).toStringList();
    return files;
}

QProcessEnvironment windowEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QUORVEL_BOX_DIR"), home.filePath(QStringLiteral("boxes")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // 0700, as a runtime folder must be
    return env;
}
} // namespace

// One window per user: a later start hands its files to the running one over a local socket.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartsHandTheirFilesToTheFirst()
    {
        QTemporaryDir runtime;
        SingleInstance first(runtime.path());
        QCOMPARE(waitForTask(first.claimOrHandOver({})), SingleInstance::Role::first);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        SingleInstance second(runtime.path());
        const QStringList files{QStringLiteral("/clips/a.mp4"), QStringLiteral("/클립/따옴표 ' 있는.mkv")};
        QCOMPARE(waitForTask(second.claimOrHandOver(files)), SingleInstance::Role::handedOver);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.takeFirst(), QVariantList({files, QString()}));

        // A start without files only asks the window to come forward, with the launcher's
        // token that lets it take the focus.
        SingleInstance third(runtime.path());
        const QString token = QStringLiteral("kwin-4711_TIME12345");
        QCOMPARE(waitForTask(third.claimOrHandOver({}, token)), SingleInstance::Role::handedOver);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.takeFirst(), QVariantList({QStringList(), token}));

        // More names than one message may carry arrive all the same, in order.
        QStringList many;
        for (int i = 0; i < 3000; ++i)
            many << QStringLiteral("/a/rather/long/folder/name/for/many/files/%1/clip %2.mp4")
                        .arg(QString(120, QLatin1Char('x')))
                        .arg(i);
        SingleInstance fourth(runtime.path());
        QCOMPARE(waitForTask(fourth.claimOrHandOver(many, token)), SingleInstance::Role::handedOver);
        QVERIFY(received.size() > 1);
        // The token comes with the last part: the window comes forward with every file in.
        QCOMPARE(received.last().at(1).toString(), token);
        QCOMPARE(received.first().at(1).toString(), QString());
        QCOMPARE(receivedFiles(received), many);
    }

    // Out of file descriptors, accepting fails and the socket is closed under the window: it
    // listens again once descriptors are free, so a later start still hands its files over.
    void keepsListeningThroughAcceptFailures()
    {
        QTemporaryDir runtime;
        SingleInstance first(runtime.path());
        QCOMPARE(waitForTask(first.claimOrHandOver({})), SingleInstance::Role::first);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const auto open = static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size());
        rlimit tight = saved;
        tight.rlim_cur = open + 24;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int i = 0; i < 100; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(first.serverName());
        }
        QTest::qWait(300);
        flood.clear();
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QTest::qWait(static_cast<int>(2 * SingleInstance::kListenCheck.count()));

        SingleInstance later(runtime.path());
        QCOMPARE(waitForTask(later.claimOrHandOver({QStringLiteral("/clips/after.mp4")})),
                 SingleInstance::Role::handedOver);
        QCOMPARE(receivedFiles(received), QStringList{QStringLiteral("/clips/after.mp4")});
    }

    // The real program, started from another folder with relative names, hands them over as
    // absolute paths and ends at once with success.
    void secondProgramSendsAbsolutePaths()
    {
        QTemporaryDir home;
        SingleInstance first(home.path());
        QCOMPARE(waitForTask(first.claimOrHandOver({})), SingleInstance::Role::first);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        QTemporaryDir elsewhere;
        QProcess second;
        second.setProcessEnvironment(windowEnvironment(home));
        second.setWorkingDirectory(elsewhere.path());
        // No --exit-after: a start that did not hand over would keep its window open.
        second.start(QStringLiteral(QUORVEL_GUI_PATH),
                     {QStringLiteral("clip one.mp4"), QStringLiteral("sub/../b.mkv")});
        QSignalSpy finished(&second, &QProcess::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QCOMPARE(receivedFiles(received),
                 (QStringList{elsewhere.filePath(QStringLiteral("clip one.mp4")),
                              elsewhere.filePath(QStringLiteral("b.mkv"))}));
        QVERIFY(!QDir(home.filePath(QStringLiteral("boxes"))).exists()); // it never opened the stores
    }

    // A window that crashed leaves its socket and lock behind; the next start takes its place.
    void crashedWindowIsReplaced()
    {
        QTemporaryDir home;
        QProcess crashed;
        crashed.setProcessEnvironment(windowEnvironment(home));
        crashed.start(QStringLiteral(QUORVEL_GUI_PATH), {QStringLiteral("--exit-after"), QStringLiteral("60000")});
        QVERIFY(crashed.waitForStarted());
        const QString socket = SingleInstance(home.path()).serverName();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
        ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
        QVERIFY(crashed.waitForFinished(5000));
        QVERIFY(QFile::exists(socket));

        SingleInstance next(home.path());
        QCOMPARE(waitForTask(next.claimOrHandOver({})), SingleInstance::Role::first);
        QSignalSpy received(&next, &SingleInstance::filesReceived);
        SingleInstance later(home.path());
        QCOMPARE(waitForTask(later.claimOrHandOver({QStringLiteral("/x.mp4")})), SingleInstance::Role::handedOver);
        QCOMPARE(receivedFiles(received), QStringList{QStringLiteral("/x.mp4")});
    }

    // Whatever else reaches the socket, the window neither crashes nor acts on it, and it keeps
    // answering real starts.
    void garbageIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("answered"); // a framed message is acknowledged, garbage cut off
        QTest::addColumn<QStringList>("files"); // what reaches the window; none for no signal
        QTest::newRow("another protocol") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << false << QStringList();
        QTest::newRow("length beyond the limit") << frame(QByteArray(100, 'x'), 0xfffffff0u) << false << QStringList();
        QTest::newRow("not JSON") << frame(QByteArray("\xff\xfe{{{", 5)) << true << QStringList();
        QTest::newRow("unknown message") << frame(R"({"type":"quit"})") << true << QStringList();
        QTest::newRow("relative and non-text names dropped")
            << frame(R"({"type":"open","files":["rel.mp4",7,null,"/abs/ok.mp4"]})") << true
            << QStringList{QStringLiteral("/abs/ok.mp4")};
    }

    void garbageIsIgnored()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, answered);
        QFETCH(QStringList, files);
        QTemporaryDir runtime;
        SingleInstance first(runtime.path());
        QCOMPARE(waitForTask(first.claimOrHandOver({})), SingleInstance::Role::first);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        QLocalSocket socket;
        socket.connectToServer(first.serverName());
        QVERIFY(socket.waitForConnected(5000));
        QSignalSpy disconnected(&socket, &QLocalSocket::disconnected);
        QSignalSpy readable(&socket, &QLocalSocket::readyRead);
        socket.write(bytes);
        if (answered) {
            QVERIFY(readable.wait(5000));
            QCOMPARE(socket.readAll(), QByteArray(1, '\x06'));
        } else {
            QVERIFY(disconnected.wait(5000));
            QCOMPARE(socket.readAll(), QByteArray());
        }
        QCOMPARE(receivedFiles(received), files);
        if (files.isEmpty())
            QCOMPARE(received.size(), 0);

        SingleInstance later(runtime.path());
        QCOMPARE(waitForTask(later.claimOrHandOver({QStringLiteral("/after.mp4")})), SingleInstance::Role::handedOver);
        QCOMPARE(receivedFiles(received).last(), QStringLiteral("/after.mp4"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
