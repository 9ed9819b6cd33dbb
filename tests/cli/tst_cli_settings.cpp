/*
 * Starts the built CLI as a child process and judges it by its exit code, its output and the files
 * it leaves behind. One temporary home serves the whole run: initTestCase fills it with linked
 * tools once, and the data rows name places relative to it. For each row runCli writes a fresh
 * settings file and a process environment that points into that home, then waits for the child.
 * Because the rows share the home, the conversion test clears its folders itself before it counts
 * results.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The settings the CLI obeys, run with the real CLI against a settings file of its own: the
// FFmpeg chosen in the settings ("customFFmpegPath") is the one `quorvel tools` finds and names
// as the source, with FFprobe beside it, and a choice that cannot run is reported while the
// normal search stands in; the default output folder receives conversions without
// --output-dir.
class TestCliSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QString path(const QString &relative) const { return m_home.filePath(relative); }

    // Writes the settings file and runs the CLI with the search path holding only "path/".
    QProcess *runCli(const QByteArray &settingsText, const QStringList &args)
    {
        const QString config = path(QStringLiteral("config"));
        // The whole config folder goes, not just the settings file, so nothing an earlier row or
        // an earlier child left there can reach this run.
        QDir(config).removeRecursively();
        QDir().mkpath(config + QStringLiteral("/QuorvelPro"));
        QFile settings(config + QStringLiteral("/QuorvelPro/QuorvelPro.conf"));
        // An empty text is valid here: write() returns 0, which equals its size, and the CLI gets
        // an empty file. qFatal stands in for QVERIFY, whose bare return does not fit a function
        // that returns a pointer.
        if (!settings.open(QIODevice::WriteOnly) || settings.write(settingsText) != settingsText.size())
            qFatal("cannot write the settings");
        // Closing flushes the buffered text; the child could otherwise start on a file that is
        // still incomplete.
        settings.close();
        // The test object owns the process, so callers may use the returned pointer without
        // deleting it.
        auto *cli = new QProcess(this);
        // Starts from the real environment, so whatever else the child needs stays in place, and
        // then overrides only the variables that decide where it looks and stores.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("APPDATA"), path(QStringLiteral("appdata")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("QUORVEL_BOX_DIR"), path(QStringLiteral("boxes")));
        // Replaces PATH instead of extending it: an FFmpeg installed on the machine would
        // otherwise be found too and hide a wrong search result.
        env.insert(QStringLiteral("PATH"), path(QStringLiteral("path")));
        cli->setProcessEnvironment(env);
        cli->start(QStringLiteral(QUORVEL_CLI_PATH), args);
        // Blocks for up to two minutes. Output is collected during the wait, so callers can read
        // all of it afterwards.
        cli->waitForFinished(120'000);
        return cli;
    }

    // The lookup uses the test's own PATH, not the child's. The link keeps the tool's name, so the
    // CLI can find it by that name in the folder.
    void linkTool(const QString &folder, const QString &tool)
    {
        QDir().mkpath(path(folder));
        QFile::link(QStandardPaths::findExecutable(tool), path(folder + QLatin1Char('/') + tool));
    }

private Q_SLOTS:
    // Lays out three folders: "chosen" has both tools, "alone" has FFmpeg without FFprobe, and
    // "path" is what the normal search sees. The unused tools in "path" let a row tell a followed
    // choice from a fallback.
    void initTestCase()
    {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty());
        linkTool(QStringLiteral("chosen"), QStringLiteral("ffmpeg"));
        linkTool(QStringLiteral("chosen"), QStringLiteral("ffprobe"));
        linkTool(QStringLiteral("alone"), QStringLiteral("ffmpeg"));
        linkTool(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        linkTool(QStringLiteral("path"), QStringLiteral("ffprobe"));
        // An existing plain file, for the row whose choice is there but cannot run. The QFile
        // closes at the end of this function, before a row uses it.
        QFile text(path(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a program");
    }

    void toolsFollowsTheChoice_data()
    {
        QTest::addColumn<QString>("choice"); // relative to the home; empty: none chosen
        // Both tool columns are relative to the home as well, and name the tool expected to win.
        QTest::addColumn<QString>("ffmpeg");
        QTest::addColumn<QString>("ffprobe");
        QTest::addColumn<QString>("sourceLine"); // start of the line about the choice; empty: none
        QTest::newRow("none chosen") << ""
                                     << "path/ffmpeg"
                                     << "path/ffprobe"
                                     << "";
        QTest::newRow("chosen, FFprobe beside it") << "chosen/ffmpeg"
                                                   << "chosen/ffmpeg"
                                                   << "chosen/ffprobe"
                                                   << "FFmpeg source: customFFmpegPath (";
        QTest::newRow("chosen, FFprobe from the search") << "alone/ffmpeg"
                                                         << "alone/ffmpeg"
                                                         << "path/ffprobe"
                                                         << "FFmpeg source: customFFmpegPath (";
        // No step creates "gone". In this row and the two after it both tools must come from
        // "path", and %1 becomes the full path of the refused choice.
        QTest::newRow("missing file") << "gone/ffmpeg"
                                      << "path/ffmpeg"
                                      << "path/ffprobe"
                                      << "customFFmpegPath %1 is not used: 파일을 찾을 수 없어";
        QTest::newRow("a folder") << "chosen"
                                  << "path/ffmpeg"
                                  << "path/ffprobe"
                                  << "customFFmpegPath %1 is not used: 폴더가 아닌";
        QTest::newRow("not a program") << "notes.txt"
                                       << "path/ffmpeg"
                                       << "path/ffprobe"
                                       << "customFFmpegPath %1 is not used: 실행할 수 있는 파일이";
    }

    void toolsFollowsTheChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QString, ffmpeg);
        QFETCH(QString, ffprobe);
        QFETCH(QString, sourceLine);
        const QByteArray settings = choice.isEmpty() ? QByteArray()
                                                     : "[General]\ncustomFFmpegPath=" + path(choice).toUtf8() + "\n";
        QProcess &cli = *runCli(settings, {QStringLiteral("tools")});
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(cli.exitCode(), 0);
        // For the "alone" row this expects "alone/ffmpeg" and "path/ffprobe", each below the home.
        // Both go into one arg() call, so a percent sign in the first path cannot be taken for a
        // marker.
        QVERIFY2(out.startsWith(
                     QStringLiteral("BinaryAvailability(ffmpeg: %1, ffprobe: %2,").arg(path(ffmpeg), path(ffprobe))),
                 qPrintable(out));
        const QStringList lines = out.split(QLatin1Char('\n'));
        if (sourceLine.isEmpty()) {
            QVERIFY2(!out.contains(QLatin1String("customFFmpegPath")), qPrintable(out));
        } else {
            // Only the refusal texts hold %1; calling arg() on the others would print a warning
            // about a missing marker.
            const QString expected = sourceLine.contains(QLatin1String("%1")) ? sourceLine.arg(path(choice))
                                                                              : sourceLine;
            // value(1) gives an empty string when there is no second line, so the check fails with
            // the output shown instead of reading out of range.
            QVERIFY2(lines.value(1).startsWith(expected), qPrintable(out));
        }
        QVERIFY2(out.contains(QLatin1String("FFmpeg 5.")) || out.contains(QLatin1String("FFmpegVersion")),
                 qPrintable(out));
    }

    void convertWritesToTheDefaultOutputFolder_data()
    {
        QTest::addColumn<bool>("folderSet");
        QTest::addColumn<bool>("outputDirGiven");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("nothing set: beside the input") << false << false << "media";
        QTest::newRow("the settings' folder") << true << false << "settings-out";
        QTest::newRow("--output-dir wins") << true << true << "given-out";
    }

    void convertWritesToTheDefaultOutputFolder()
    {
        QFETCH(bool, folderSet);
        QFETCH(bool, outputDirGiven);
        QFETCH(QString, expectedFolder);
        // A clip.mkv from the row before would be counted as this row's result, so all three
        // folders are emptied and made anew.
        for (const char *folder : {"media", "settings-out", "given-out"})
            QDir(path(QString::fromLatin1(folder))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("media")));
        QDir().mkpath(path(QStringLiteral("settings-out")));
        QDir().mkpath(path(QStringLiteral("given-out")));
        const QString input = path(QStringLiteral("media/clip.mp4"));
        QProcess make;
        // Makes a one-second H.264 clip of ten frames with the FFmpeg from the test's own PATH; -y
        // keeps it from stopping to ask about overwriting.
        make.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v",
                    "libx264", input});
        QVERIFY(make.waitForFinished(60'000) && make.exitCode() == 0);

        const QByteArray settings = folderSet
            ? "[General]\ndefaultOutputDirectory=" + path(QStringLiteral("settings-out")).toUtf8() + "\n"
            : QByteArray();
        QStringList args{QStringLiteral("convert"), QStringLiteral("--format"), QStringLiteral("mkv")};
        if (outputDirGiven)
            args << QStringLiteral("--output-dir") << path(QStringLiteral("given-out"));
        args << input;
        QProcess &cli = *runCli(settings, args);
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        // The filter leaves the source clip.mp4 out of the count, which matters when "media" is
        // the expected folder.
        const QStringList written = QDir(path(expectedFolder)).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        // The other two folders must hold no result: with --output-dir given, one file in
        // "given-out" and none in "media" or "settings-out".
        for (const char *other : {"media", "settings-out", "given-out"}) {
            if (QLatin1String(other) != expectedFolder)
                QVERIFY(
                    QDir(path(QString::fromLatin1(other))).entryList({QStringLiteral("*.mkv")}, QDir::Files).isEmpty());
        }
    }
};

// The include that follows brings in the meta-object code, needed here because a Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestCliSettings)
#include "tst_cli_settings.moc"
