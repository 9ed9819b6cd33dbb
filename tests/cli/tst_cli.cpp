#include <QProcess>
#include <QTest>

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutStart");
        QTest::addColumn<QString>("stderrStart");

        QTest::newRow("version") << QStringList{"--version"} << 0 << "quorvel " QUORVEL_VERSION "\n" << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quorvel" << "";
        QTest::newRow("no command") << QStringList{} << 2 << "" << "Usage: quorvel";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "" << "quorvel: unknown command 'frobnicate'";
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutStart);
        QFETCH(QString, stderrStart);
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), args);
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), exitCode);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(stdoutStart.isEmpty() || out.startsWith(stdoutStart), qPrintable(out));
        QVERIFY2(stderrStart.isEmpty() || err.startsWith(stderrStart), qPrintable(err));
        if (stdoutStart.isEmpty())
            QCOMPARE(out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
