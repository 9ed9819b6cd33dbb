#include "media_fixtures.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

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

    void convertRunsEachFileAndReportsJson()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString video = media.videoWithAudio(QStringLiteral("clip.mov"), 1.0);
        const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
        const QString outDir = dir.filePath(QStringLiteral("converted"));
        const CliRun run = runCli({"convert", "--preset", "mp3Extract", "--output-dir", outDir, "--json", missing, video});
        QCOMPARE(run.exitCode, 1); // one input was missing
        QCOMPARE(run.err, QStringLiteral("ConvertServiceException: Input file not found: %1\n").arg(missing));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        const auto task = nlohmann::ordered_json::parse(lines[0].toStdString());
        QCOMPARE(task["status"].get<std::string>(), std::string("completed"));
        QCOMPARE(task["progress"].get<double>(), 1.0);
        const QString output = QString::fromStdString(task["output_path"].get<std::string>());
        QVERIFY2(QRegularExpression(QStringLiteral("^%1/clip_converted_\\d{13}\\.mp3$")
                                        .arg(QRegularExpression::escape(outDir)))
                     .match(output)
                     .hasMatch(),
                 qPrintable(output));
        QVERIFY(QFileInfo(output).size() > 1000);
    }

    void convertOptionsAreChecked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown preset") << QStringList{"--preset", "tiny", "a.mp4"} << "--preset: unknown value 'tiny'";
        QTest::newRow("bad resolution") << QStringList{"--resolution", "big", "a.mp4"} << "--resolution: expected";
        QTest::newRow("crf out of range") << QStringList{"--crf", "70", "a.mp4"} << "--crf: expected";
        QTest::newRow("no files") << QStringList{"--preset", "email"} << "no input files";
        QTest::newRow("value missing") << QStringList{"a.mp4", "--format"} << "--format: a value is missing";
    }

    void convertOptionsAreChecked()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliRun run = runCli(QStringList{"convert"} + args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("quorvel convert: ") + message), qPrintable(run.err));
    }

    void interruptCancelsTheRunningTaskCleanly()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString input = media.grainy(QStringLiteral("long.mp4"), 20.0);
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {"convert", "--preset", "youtube", "--output-dir", outDir, input, input});
        QVERIFY(cli.waitForStarted());
        // Wait until ffmpeg has started writing.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(outDir).entryList(QDir::Files).isEmpty(), 20000);
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(out, QStringLiteral("취소됨: %1\n").arg(input)); // the second file never started
        QVERIFY2(QDir(outDir).entryList(QDir::Files).isEmpty(), "the partial output is removed");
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
