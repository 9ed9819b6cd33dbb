#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A store the window cannot open is explained and the program ends with an error code; it used
// to abort (std::terminate, exit 134) with nothing shown. A damaged store is set aside and the
// program starts with a fresh one.
class TestStartupFailures : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        // The starting values describe a failure, so a program that doesn't end in time fails the
        // checks without a special case: NormalExit is compared first and CrashExit doesn't match.
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString err;
    };

    // The exit timer fires only inside an event loop: the message box's when the store fails
    // (the store is opened before any loop runs, however long a locked one is waited for), or
    // the window's. A short time therefore never ends the program before it has answered.
    static Outcome startWindow(const QString &boxFolder, const QTemporaryDir &home, int exitAfterMs = 1000,
                               const QString &sessionBus = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!sessionBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QUORVEL_BOX_DIR"), boxFolder);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // a window of its own
        QProcess gui;
        gui.setProcessEnvironment(env);
        // The message box (or the window) is closed by the program's own timer.
        gui.start(QStringLiteral(QUORVEL_GUI_PATH), {QStringLiteral("--exit-after"), QString::number(exitAfterMs)});
        Outcome outcome;
        if (!gui.waitForFinished(30000))
            return outcome;
        outcome.exitCode = gui.exitCode();
        outcome.status = gui.exitStatus();
        outcome.err = QString::fromUtf8(gui.readAllStandardError());
        return outcome;
    }

private Q_SLOTS:
    void unusableStoreIsExplained_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder under a file") << "under-file";
        QTest::newRow("locked by another program") << "locked";
        QTest::newRow("read-only folder") << "read-only";
    }

    void unusableStoreIsExplained()
    {
        QFETCH(QString, kind);
        QTemporaryDir home;
        QString folder = home.filePath(QStringLiteral("boxes"));
        QSqlDatabase holder;
        if (kind == QLatin1String("under-file")) {
            // An ordinary file in the middle of the path makes it impossible to create the folder
            // beneath it.
            QFile file(home.filePath(QStringLiteral("a-file")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            folder = home.filePath(QStringLiteral("a-file/boxes"));
        } else if (kind == QLatin1String("locked")) {
            QVERIFY(QDir().mkpath(folder));
            // The connection has a name of its own because the default connection would stay
            // registered for the whole test process.
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(QDir(folder).filePath(QStringLiteral("quorvel_boxes.sqlite")));
            QVERIFY(holder.open());
            QSqlQuery query(holder);
            // In this mode SQLite keeps its file locks after a statement ends. The table creation
            // makes it write, and BEGIN EXCLUSIVE then holds the lock while the program tries to
            // open the same file.
            QVERIFY(query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS held (x)")));
            QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            // Permission bits don't stop root, so the folder would be writable and the case would
            // prove nothing.
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const Outcome outcome = startWindow(folder, home);
        // The order matters: removeDatabase() warns about a connection in use as long as a
        // QSqlDatabase copy of it exists, so the handle is closed and replaced by an empty one
        // first.
        if (holder.isValid()) {
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        // Gives back write access before the checks, which may leave the function early; otherwise
        // the temporary folder could not be emptied. The result is ignored, since in the case
        // under a file there is no such folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QVERIFY2(outcome.exitCode == 1, qPrintable(QString::number(outcome.exitCode) + '\n' + outcome.err));
        QVERIFY2(outcome.err.contains(QLatin1String("box store unavailable")), qPrintable(outcome.err));
    }

    // A session bus that takes the connection but never answers (a hung desktop session)
    // does not hold up the start: nothing on the way to the window waits on D-Bus.
    void aSessionBusThatNeverAnswersDoesNotHoldUpTheStart()
    {
        QTemporaryDir home;
        QLocalServer mute; // listens, so connections are taken by the system, and says nothing
        QVERIFY(mute.listen(home.filePath(QStringLiteral("bus"))));
        QElapsedTimer clock;
        clock.start();
        // The program closes itself after 500 ms, so the 10 s bound below leaves ample room for a
        // slow machine yet still catches a start that waits on the bus.
        const Outcome outcome = startWindow(home.filePath(QStringLiteral("boxes")), home, 500,
                                            QStringLiteral("unix:path=") + mute.fullServerName());
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        QVERIFY2(clock.elapsed() < 10'000, qPrintable(QString::number(clock.elapsed())));
    }

    void damagedStoreIsSetAsideAndTheProgramStarts()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("boxes"));
        QVERIFY(QDir().mkpath(folder));
        QFile damaged(QDir(folder).filePath(QStringLiteral("quorvel_boxes.sqlite")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Without the SQLite header at its beginning, the file is rejected as not being a
        // database.
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        const Outcome outcome = startWindow(folder, home);
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        // The wildcard covers a suffix that differs from run to run. Exactly one match shows that
        // the damaged file was kept, and kept once.
        const QStringList aside = QDir(folder).entryList({QStringLiteral("quorvel_boxes.sqlite.damaged-*")});
        QCOMPARE(aside.size(), 1);
    }
};

// A QCoreApplication is enough here, because the windows belong to the child processes.
QTEST_GUILESS_MAIN(TestStartupFailures)
#include "tst_startup_failures.moc"
