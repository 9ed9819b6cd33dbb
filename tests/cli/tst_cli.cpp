#include "media_fixtures.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &args)
{
    QProcess cli;
    cli.start(QStringLiteral(QUORVEL_CLI_PATH), args);
    CliRun run;
    if (!cli.waitForFinished(60000))
        return run;
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}
} // namespace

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
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, exitCode);
        const QString &out = run.out;
        const QString &err = run.err;
        QVERIFY2(stdoutStart.isEmpty() || out.startsWith(stdoutStart), qPrintable(out));
        QVERIFY2(stderrStart.isEmpty() || err.startsWith(stderrStart), qPrintable(err));
        if (stdoutStart.isEmpty())
            QCOMPARE(out, QString());
    }

    void probePrintsOneJsonObjectPerFile()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString video = media.videoWithAudio();
        const QString audio = media.audioOnly();
        const CliRun run = runCli({"probe", "--json", video, audio});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const auto first = nlohmann::ordered_json::parse(lines[0].toStdString());
        QCOMPARE(first.begin().key(), std::string("file_path"));
        QCOMPARE(first["file_path"].get<std::string>(), video.toStdString());
        QCOMPARE(first["video"]["width"].get<int>(), 320);
        QVERIFY(nlohmann::ordered_json::parse(lines[1].toStdString())["video"].is_null());
    }

    void probeReportsEachFailureAndGoesOn()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString video = media.videoWithAudio(QStringLiteral("한국어 영상.mp4"));
        const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
        const QString text = media.textAsMp4();
        const CliRun run = runCli({"probe", missing, video, text});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.startsWith(QStringLiteral("한국어 영상.mp4: 00:02, 320x240, h264/aac, 10 fps, "))
                     && run.out.endsWith(QStringLiteral(" KB\n")) && run.out.count(QLatin1Char('\n')) == 1,
                 qPrintable(run.out));
        QCOMPARE(run.err, QStringLiteral("FFprobeException: File not found\n%1\n"
                                         "FFprobeException: Failed to probe file\nExit code: 1\n")
                              .arg(missing));
    }

    void probeWithoutFilesIsAUsageError()
    {
        const CliRun run = runCli({"probe", "--json"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith(QStringLiteral("Usage: quorvel probe")));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
