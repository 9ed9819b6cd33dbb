/*
 * Runs the built quorvel program as a child process and checks its exit code, its two output
 * streams and the files it leaves behind; the progress-line rules and the command table are used
 * in-process instead. Qt Test calls the private slots, and a slot with a `_data` twin runs once
 * per row of that twin's table, wherever the two stand in the class. Tests that need just the
 * result of a run go through runCli, which blocks; those that send signals, set an environment or
 * serve a download hold their own QProcess. Fixtures are made in temporary folders, and the one
 * clip shared between tests is built on first use and copied.
 */
#include "cli/command_table.h"
#include "cli/progress_line.h"
#include "fake_ffmpeg_archive.h"
#include "loopback_http_server.h"
#include "media_fixtures.h"
#include "quorvel_version.h"
#include "recording_ffprobe.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// What one run left behind, with both streams decoded as UTF-8. The two streams stay apart because
// most tests check that a message went to the right one.
struct CliRun
{
    // Stays -1 unless the program exited normally, so a run that could not start, timed out or was
    // ended by a signal can't pass for an expected 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks for up to 60 seconds without running this thread's event loop, so it does not suit a
// command that must be answered by a server living in the test. The child inherits the test's own
// environment and working directory; editCommand relies on that when it changes both around the
// call.
CliRun runCli(const QStringList &args)
{
    QProcess cli;
    cli.start(QStringLiteral(QUORVEL_CLI_PATH), args);
    CliRun run;
    // On a timeout the default result goes back, with empty output. The local QProcess is then
    // destroyed, and its destructor kills a child that is still running.
    if (!cli.waitForFinished(60000))
        return run;
    // QProcess::exitCode() means something only after a normal exit, so a crash is turned into -1
    // here.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

// The processes whose command line mentions `text` (Linux: read from /proc; elsewhere none
// can be listed, and the check passes).
QStringList processesMentioning(const QString &text)
{
    // Searches the raw bytes of each command line, where a zero byte stands between arguments. A
    // text that spans two arguments therefore doesn't match: "a b" is not found in the arguments a
    // and b. A process that has ended but was not yet reaped has an empty command line and doesn't
    // count.
    QStringList found;
    const QByteArray needle = text.toUtf8();
    // The test's own process is left out, so a path given among its own arguments can't count as a
    // match.
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries of /proc that don't start with a digit, such as "meminfo", are not processes.
        if (pid == self || !pid.front().isDigit())
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and this open; it is then passed over as gone.
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        // The zero bytes become spaces only after the search, to make the returned line readable
        // when a comparison fails and prints it.
        QByteArray arguments = commandLine.readAll();
        if (arguments.contains(needle))
            found << pid + QLatin1Char(' ') + QString::fromUtf8(arguments.replace('\0', ' '));
    }
    return found;
}
// A file that can't be opened gives the same empty array as an empty file; callers that divide its
// size for a download rate guard against zero themselves.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data folder of the test's own and an archive address for `install-ffmpeg`.
QProcessEnvironment installEnvironment(const QString &home, const QUrl &archive)
{
    // Starts from the system environment so that PATH and the rest stay as they are. The install
    // tests look for the tools below home's appdata folder, so that part of the path must stay in
    // step with them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), home + QStringLiteral("/appdata"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("QUORVEL_FFMPEG_ARCHIVE_URL"), archive.toString());
    return env;
}
} // namespace

// Each private slot is a test or the table of one. Helpers must stay outside the slots section, or
// Qt Test would try to run them as tests. The folder and path of the long clip are the state that
// lives across tests.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_longClipFolder;
    // Empty until the clip is first asked for. The folder above lives as long as the test object,
    // so the path stays valid from one test to the next.
    QString m_longClip;

    // Twenty seconds of 720p noise: re-encoding it runs long enough to be interrupted.
    QString longClip()
    {
        // Encoding the clip is slow, so it is done once and not at all when the tests that need it
        // aren't selected. Callers copy the clip into their own folder, which lets them compare
        // that folder's exact contents afterwards and keeps the shared clip untouched.
        if (m_longClip.isEmpty())
            m_longClip = MediaFixtures(m_longClipFolder.path()).slowToEncode(QStringLiteral("long.mp4"));
        return m_longClip;
    }

private Q_SLOTS:
    // A progress line is cut to the terminal's width, counting a Korean syllable as two
    // columns, so a redraw never wraps onto a new line.
    void progressLinesFitTheTerminal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("shown");
        // Sixteen columns of text in a width of 40 come back unchanged, both spaces before the
        // percentage included.
        QTest::newRow("fits") << "[1/2] a.mp4  42%" << 40 << "[1/2] a.mp4  42%";
        QTest::newRow("exactly") << "abcdef" << 6 << "abcdef";
        // The ellipsis takes one of the six columns, so five letters are left: 5 + 1 = 6. The row
        // above shows that a text of exactly six columns is not cut.
        QTest::newRow("cut") << "abcdefgh" << 6 << QStringLiteral("abcde\u2026");
        // The whole text is 13 columns wide. Cut to 8, the first two syllables take 4, the space 1
        // and the next syllable 2, which makes 7, and the ellipsis fills the eighth. Another
        // syllable would need two columns more than there is room for.
        QTest::newRow("Korean takes two columns") << "남은 시간 2분" << 8 << QStringLiteral("남은 시\u2026");
        // A width of 0 stands for a terminal whose width isn't known, and the text is then left
        // whole.
        QTest::newRow("unknown width") << "abcdefgh" << 0 << "abcdefgh";
    }
    void progressLinesFitTheTerminal()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QString, shown);
        QCOMPARE(ProgressLine::fitted(text, columns), shown);
        // Checks the rule itself beside the expected text: what is returned must measure no wider
        // than asked. It can't hold for the row with width 0, where nothing is cut.
        if (columns > 0)
            QVERIFY(ProgressLine::displayWidth(ProgressLine::fitted(text, columns)) <= columns);
    }

    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // An empty start means different things in the two columns. Here it demands that standard
        // output be empty; in the next one it means that standard error isn't checked.
        QTest::addColumn<QString>("stdoutStart");
        QTest::addColumn<QString>("stderrStart");

        // The newline belongs to the expected text, so a longer version that merely starts with
        // this one fails.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "quorvel " QUORVEL_VERSION "\n"
                                 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quorvel"
                              << "";
        // Help that was asked for goes to standard output with exit code 0. The same usage text
        // shown because no command was given is an error: standard error and exit code 2.
        QTest::newRow("no command") << QStringList{} << 2 << ""
                                    << "Usage: quorvel";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << ""
                                         << "quorvel: unknown command 'frobnicate'";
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
        // Errors must leave standard output empty, so that a script reading it never takes a
        // message for a result.
        if (stdoutStart.isEmpty())
            QCOMPARE(out, QString());
    }

    // Every command answers --help and refuses an unknown option, and neither does any work:
    // nothing is downloaded, nothing is written, not even the data folder.
    void everyCommandAnswersHelpAndRefusesUnknownOptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extra");
        // The rows come from the program's own command table, so a command added there is covered
        // without a change here.
        for (const CliCommand &command : commandTable()) {
            const QByteArray name = command.name.toUtf8();
            QTest::newRow((name + " --help").constData()) << command.name << QStringLiteral("--help");
            QTest::newRow((name + " -h").constData()) << command.name << QStringLiteral("-h");
            QTest::newRow((name + " --bogus").constData()) << command.name << QStringLiteral("--bogus");
        }
        // These are first words that take a further word, as in "edit rotate" or "plugins list".
        // They must answer for help by themselves as well.
        QTest::newRow("edit --help") << QStringLiteral("edit") << QStringLiteral("--help");
        QTest::newRow("plugins -h") << QStringLiteral("plugins") << QStringLiteral("-h");
    }

    void everyCommandAnswersHelpAndRefusesUnknownOptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, extra);
        QTemporaryDir home;
        // Nothing is served: the server is here to record requests. Both download addresses point
        // at it, so an attempt to fetch something shows up in its list.
        LoopbackHttpServer server;
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QUORVEL_FFMPEG_ARCHIVE_URL"),
                   server.url(QStringLiteral("/ffmpeg.tar.xz")).toString());
        env.insert(QStringLiteral("QUORVEL_PLUGIN_CATALOGUE_URL"),
                   server.url(QStringLiteral("/plugins.json")).toString());
        cli.setProcessEnvironment(env);
        // The program works inside the empty home folder, so a file written under a relative name
        // would also turn up in the last check.
        cli.setWorkingDirectory(home.path());
        // A name from the table may hold two words: "edit rotate" becomes the two arguments edit
        // and rotate.
        QStringList args = name.split(QLatin1Char(' '));
        // Arguments a command would otherwise act on, placed before the option under test.
        if (name == QLatin1String("plugins install"))
            args << QStringLiteral("whisper");
        // No input.mp4 exists in the working folder. The run must settle the option before it
        // looks at the file, or it would end with a complaint about the file.
        args << extra << QStringLiteral("input.mp4");
        // These are run without a file argument, so the name just added is taken off again. For
        // "tools" and --help the arguments end up as tools --help.
        if (name.startsWith(QLatin1String("tools")) || name.startsWith(QLatin1String("install-ffmpeg"))
            || name == QLatin1String("plugins list") || name == QLatin1String("plugins"))
            args.removeLast();
        // Waiting on the signal runs the event loop, so the server could take a request during the
        // run; QProcess::waitForFinished would not let it. The spy is connected before the start
        // so that the signal can't be missed.
        QSignalSpy finished(&cli, &QProcess::finished);
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), args);
        QVERIFY(finished.wait(30000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        if (extra == QLatin1String("--bogus")) {
            QCOMPARE(cli.exitCode(), 2);
            // The option is reported without its dashes, and the usage that follows is that of the
            // command itself. For probe the text starts "quorvel probe: Unknown option 'bogus'."
            // and goes on with "Usage: quorvel probe" on the next line.
            QVERIFY2(err.startsWith(QStringLiteral("quorvel %1: Unknown option 'bogus'.\nUsage: quorvel %1").arg(name)),
                     qPrintable(err));
            QCOMPARE(out, QString());
        } else {
            QCOMPARE(cli.exitCode(), 0);
            QVERIFY2(out.startsWith(QStringLiteral("Usage: quorvel %1").arg(name)), qPrintable(out));
            QCOMPARE(err, QString());
        }
        QCOMPARE(server.requests(), QStringList());
        // Hidden entries are listed too, so a dot file or a freshly made data folder fails the
        // check.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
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
        // One object to a line lets a script read the results line by line, so the number of lines
        // must equal the number of files.
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // ordered_json keeps the keys in the order they were printed, whereas the plain json type
        // sorts them. Without it the check of the first key would say nothing about the output.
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
        // One good file doesn't make up for two bad ones: any failure in the list turns the exit
        // code to 1, while the good file's line is still printed.
        QCOMPARE(run.exitCode, 1);
        // The size in KB depends on the encoder, so the line is matched at both ends and around
        // it. Counting the newlines makes sure the two failures left nothing on standard output.
        QVERIFY2(run.out.startsWith(QStringLiteral("한국어 영상.mp4: 00:02, 320x240, h264/aac, 10 fps, "))
                     && run.out.endsWith(QStringLiteral(" KB\n")) && run.out.count(QLatin1Char('\n')) == 1,
                 qPrintable(run.out));
        // One line each on standard error, naming the file, in Korean first, no class names.
        QCOMPARE(
            run.err,
            QStringLiteral("quorvel: probe: %1: 파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요. (%1)\n"
                           "quorvel: probe: %2: 미디어 파일로 읽을 수 없습니다. 손상되었거나 지원하지 않는 형식입니다. "
                           "다른 파일을 선택하세요. (Failed to probe file: Exit code: 1)\n")
                .arg(missing, text));
    }

    // The probes overlap, and a slow first file finishes last, yet the answers come out in the
    // order the files were given, a failure among them in its place.
    void probePrintsInGivenOrderWhileProbesOverlap()
    {
        // With a single core there would be no overlap, and the checks at the end would fail for a
        // reason that has nothing to do with the order of printing.
        if (QThread::idealThreadCount() < 2)
            QSKIP("one core: probes run one at a time");
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString slow = media.videoWithAudio(QStringLiteral("slow.mp4"), 0.5);
        const QString first = media.videoWithAudio(QStringLiteral("first.mp4"), 0.5);
        const QString text = media.textAsMp4();
        const QString second = media.audioOnly(QStringLiteral("second.m4a"), 0.5);
        // Must exist before the program starts and live until the last check, since the record of
        // starts and ends is read back from it.
        RecordingFFprobe ffprobe(0.1, 0.8);
        const CliRun run = runCli({"probe", slow, first, text, second});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Four files were given, but the one that isn't media is reported on standard error, which
        // leaves three lines here.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("slow.mp4: ")), qPrintable(run.out));
        QVERIFY2(lines[1].startsWith(QStringLiteral("first.mp4: ")), qPrintable(run.out));
        QVERIFY2(lines[2].startsWith(QStringLiteral("second.m4a: ")), qPrintable(run.out));
        QVERIFY2(run.err.startsWith(QStringLiteral("quorvel: probe: %1: ").arg(text)), qPrintable(run.err));
        // Scripts started together note their starts in either order: the set is compared.
        QStringList started = ffprobe.started();
        started.sort();
        QStringList given{slow, first, text, second};
        given.sort();
        QCOMPARE(started, given);
        // The first file given is the last to end, so answers printed as the probes finish would
        // put it at the bottom. Run one at a time, it would have ended first; this and the next
        // check show that the order was really put to the test.
        QCOMPARE(ffprobe.ended().last(), slow);
        QVERIFY(ffprobe.mostAtOnce() >= 2);
    }

    // Output that cannot be written is a failure: a full disk gives a non-zero exit and a line
    // on standard error, not a cut result passed off as whole.
    void aFullStandardOutputFails()
    {
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny(QStringLiteral("clip.mp4"));
        QProcess cli;
        // Linux's /dev/full lets itself be opened and then fails every write with "no space left",
        // so the program finds out while writing and not at the start.
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), {QStringLiteral("probe"), QStringLiteral("--json"), clip});
        QVERIFY(cli.waitForFinished(60000));
        // Tells an orderly failure from an end by a signal, for which exitCode() would mean
        // nothing.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("quorvel: 표준 출력에 쓸 수 없습니다 (")), qPrintable(err));
    }

    // Under a locale whose character set is not UTF-8 (EUC-KR here), a file named in it opens
    // as FFmpeg would open it, and what is written beside it lands in its own folder.
    void namesInTheLocalesCharacterSetOpen()
    {
        QTemporaryDir dir;
        const QString locales = dir.filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QProcess localedef;
        // The locale is compiled into the test's own folder, so the machine needs the localedef
        // tool and its sources but not this locale installed. LOCPATH below makes the C library
        // look for it there.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("ko_KR"), QStringLiteral("-f"), QStringLiteral("EUC-KR"),
                         locales + QStringLiteral("/ko_KR.EUC-KR")});
        QVERIFY2(localedef.waitForFinished(60000) && localedef.exitCode() == 0,
                 "localedef cannot make ko_KR.EUC-KR (scripts/install-deps installs the locales package)");

        const QString clip = MediaFixtures(dir.path()).videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        // "한글.mp4" in EUC-KR: not UTF-8, so Qt cannot name it.
        const QByteArray eucKrName("\xc7\xd1\xb1\xdb.mp4");
        // The clip is first made under a plain name and then renamed with the system call, which
        // takes raw bytes. A QString can't carry these bytes through to the file system.
        QCOMPARE(::rename(QFile::encodeName(clip).constData(),
                          (QFile::encodeName(dir.path()) + '/' + eucKrName).constData()),
                 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOCPATH"), locales);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ko_KR.EUC-KR"));
        // Runs the program on the renamed clip with the given arguments. Because of exec the shell
        // is replaced by the program, so the exit status is the program's own. The first argument
        // after the script becomes $0, which keeps the program's path out of the quoting. The
        // octal escapes are the bytes of eucKrName again: \307 is 0xc7 and \333 is 0xdb.
        const auto run = [&](const QString &arguments) {
            QProcess shell;
            shell.setProcessEnvironment(env);
            shell.setWorkingDirectory(dir.path());
            // The name goes through the shell as the bytes a user in that locale would type.
            shell.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("exec \"$0\" %1 \"$(printf '\\307\\321\\261\\333.mp4')\"").arg(arguments),
                         QStringLiteral(QUORVEL_CLI_PATH)});
            CliRun result;
            if (shell.waitForFinished(60000) && shell.exitStatus() == QProcess::NormalExit)
                result.exitCode = shell.exitCode();
            result.out = QString::fromUtf8(shell.readAllStandardOutput());
            result.err = QString::fromUtf8(shell.readAllStandardError());
            return result;
        };

        const CliRun probed = run(QStringLiteral("probe --json"));
        QVERIFY2(probed.exitCode == 0, qPrintable(probed.err));
        // The output is decoded as UTF-8 here, so finding the name means the program read it in
        // the locale's character set and printed it in UTF-8.
        QVERIFY2(probed.out.contains(QStringLiteral("한글.mp4")), qPrintable(probed.out));
        QVERIFY2(probed.out.contains(QStringLiteral("\"codec\":\"h264\"")), qPrintable(probed.out));

        const CliRun converted = run(QStringLiteral("convert -q --preset mp3Extract"));
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        // A second command that writes beside its input, this time through the edit path, to show
        // that both ways of naming an output cope with the name.
        const CliRun rotated = run(QStringLiteral("edit rotate -q --angle cw90"));
        QVERIFY2(rotated.exitCode == 0, qPrintable(rotated.err));
        // Beside the original, named from its decoded name.
        const QStringList written = QDir(dir.path()).entryList({QStringLiteral("한글_*")}, QDir::Files);
        // One file from the conversion and one from the rotation. The pattern's underscore keeps
        // the original out even if its name could be read.
        QCOMPARE(written.size(), 2);
        QVERIFY2(written.filter(QStringLiteral(".mp3")).size() == 1, qPrintable(written.join(' ')));
        // Qt cannot name the original to remove it with the folder.
        QCOMPARE(::unlink((QFile::encodeName(dir.path()) + '/' + eucKrName).constData()), 0);
    }

    // Every command's failure is one line on standard error that names the command and the
    // file, leads with the Korean cause and shows no class name; standard output stays empty.
    void failuresAreOneLineOnStandardError_data()
    {
        // The table is filled before the test has its folder, so the rows name files by
        // placeholders in braces. The test body swaps in the real paths, in the arguments and in
        // the expected text alike.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start"); // of the one line, after "quorvel: "
        QTest::newRow("probe: not media") << QStringList{"probe", "{text}"} << "probe: {text}: 미디어 파일로";
        QTest::newRow("probe: missing") << QStringList{"probe", "{missing}"} << "probe: {missing}: 파일을 찾을 수";
        QTest::newRow("convert: missing")
            << QStringList{"convert", "{missing}"} << "convert: {missing}: 파일을 찾을 수";
        QTest::newRow("convert: not media")
            << QStringList{"convert", "--preset", "mp3Extract", "{text}"} << "convert: {text}: 미디어 파일로";
        // The input is good and the failure comes from the conversion itself. The expected text
        // stops at the opening bracket, so the detail behind it is free to differ.
        QTest::newRow("convert: no such encoder")
            << QStringList{"convert", "--video-codec", "h266", "--output-dir", "{dir}/out", "{clip}"}
            << "convert: {clip}: 변환할 수 없습니다 (";
        QTest::newRow("edit: missing") << QStringList{"edit", "rotate", "--angle", "cw90", "{missing}"}
                                       << "edit rotate: {missing}: 파일을 찾을 수";
        QTest::newRow("print-commands: missing")
            << QStringList{"convert", "--print-commands", "{missing}"} << "convert: {missing}: 파일을 찾을 수";
    }
    void failuresAreOneLineOnStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString clip = media.tiny(QStringLiteral("clip.mp4"));
        const QString text = media.textAsMp4(QStringLiteral("notes.mp4"));
        const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
        // The expected start holds placeholders as well: "convert: {missing}: " has to become the
        // full path before it is compared. QFETCH made a local copy, so the row in the table isn't
        // changed.
        for (QString *part : {&start}) {
            part->replace(QStringLiteral("{clip}"), clip).replace(QStringLiteral("{text}"), text);
            part->replace(QStringLiteral("{missing}"), missing).replace(QStringLiteral("{dir}"), dir.path());
        }
        for (QString &arg : args) {
            arg.replace(QStringLiteral("{clip}"), clip).replace(QStringLiteral("{text}"), text);
            arg.replace(QStringLiteral("{missing}"), missing).replace(QStringLiteral("{dir}"), dir.path());
        }
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("quorvel: ") + start), qPrintable(run.err));
        // A newline at the end and just one in all means exactly one complete line.
        QVERIFY2(run.err.endsWith(QLatin1Char('\n')) && run.err.count(QLatin1Char('\n')) == 1, qPrintable(run.err));
        QVERIFY2(!run.err.contains(QLatin1String("Exception")), qPrintable(run.err));
    }

    // A folder, a named pipe or a device given as input is refused at once and named for
    // what it is; the other files go on.
    void inputsThatAreNotFilesAreNamed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        // Two commands times three kinds give six rows, with names such as "probe a named pipe".
        for (const char *command : {"probe", "convert"}) {
            QTest::addRow("%s a folder", command) << command << "a folder";
            QTest::addRow("%s a named pipe", command) << command << "a named pipe";
            QTest::addRow("%s a device", command) << command << "a device";
        }
    }

    void inputsThatAreNotFilesAreNamed()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString video = MediaFixtures(dir.path()).videoWithAudio(QStringLiteral("clip.mp4"), 0.5);
        // These inputs must be refused before they are opened for reading. Opening a pipe that
        // nobody writes to blocks, and /dev/zero never comes to an end, so a late check would hang
        // the run until runCli gives up and returns -1.
        QString odd = dir.filePath(QStringLiteral("odd.mp4"));
        if (kind == QLatin1String("a folder"))
            QVERIFY(QDir().mkpath(odd));
        else if (kind == QLatin1String("a named pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else
            odd = QStringLiteral("/dev/zero");
        QStringList args{command};
        // convert gets a quick preset and a folder of its own for the result; probe needs neither.
        if (command == QLatin1String("convert"))
            args << "--preset"
                 << "mp3Extract"
                 << "--output-dir" << dir.filePath(QStringLiteral("out"));
        // The odd input comes first, so the clip after it is reached only if the run goes on past
        // the refusal.
        const CliRun run = runCli(args << odd << video);
        QCOMPARE(run.exitCode, 1);
        const QString refusal = QStringLiteral("Input is not a regular file (%1): %2").arg(kind, odd);
        QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
        QCOMPARE(run.out.count(QLatin1Char('\n')), 1); // the clip is still probed or converted
    }

    void convertRunsEachFileAndReportsJson()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString video = media.videoWithAudio(QStringLiteral("clip.mov"), 1.0);
        const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
        const QString outDir = dir.filePath(QStringLiteral("converted"));
        // The missing file is given first, which shows that a failure at the head of the batch
        // doesn't keep the next file from being converted.
        const CliRun run = runCli(
            {"convert", "--preset", "mp3Extract", "--output-dir", outDir, "--json", missing, video});
        QCOMPARE(run.exitCode, 1); // one input was missing
        QCOMPARE(run.err,
                 QStringLiteral("quorvel: convert: %1: 파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요. "
                                "(Input file not found: %1)\n")
                     .arg(missing));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The failed input gets no JSON object; its report is the line on standard error.
        QCOMPARE(lines.size(), 1);
        const auto task = nlohmann::ordered_json::parse(lines[0].toStdString());
        QCOMPARE(task["status"].get<std::string>(), std::string("completed"));
        QCOMPARE(task["progress"].get<double>(), 1.0);
        const QString output = QString::fromStdString(task["output_path"].get<std::string>());
        // The name is built from the input's stem, "_converted_", 13 digits and the preset's
        // extension. For clip.mov that is something like clip_converted_1234567890123.mp3. The
        // folder is escaped because a path may hold characters that mean something in a pattern,
        // such as a dot.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^%1/clip_converted_\\d{13}\\.mp3$").arg(QRegularExpression::escape(outDir)))
                     .match(output)
                     .hasMatch(),
                 qPrintable(output));
        // An output's name is claimed by an empty file before the encoding starts, so existence
        // alone would prove little; the size shows that something was written.
        QVERIFY(QFileInfo(output).size() > 1000);
    }

    void convertOptionsAreChecked_data()
    {
        // The test that reads these rows stands further down. No a.mp4 exists where the program
        // runs, so exit code 2 also shows that options are judged before files are looked for,
        // which would end in 1.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown preset") << QStringList{"--preset", "tiny", "a.mp4"} << "--preset: unknown value 'tiny'";
        QTest::newRow("bad resolution") << QStringList{"--resolution", "big", "a.mp4"} << "--resolution: expected";
        QTest::newRow("crf out of range") << QStringList{"--crf", "70", "a.mp4"} << "--crf: expected";
        QTest::newRow("no files") << QStringList{"--preset", "email"} << "no input files";
        QTest::newRow("value missing") << QStringList{"a.mp4", "--format"} << "Missing value after '--format'.";
        QTest::newRow("infinite target size")
            << QStringList{"--target-size", "inf", "a.mp4"} << "--target-size: expected";
        QTest::newRow("negative target size")
            << QStringList{"--target-size", "-5", "a.mp4"} << "--target-size: expected";
    }

    // convert -o: one input, one named result whose extension picks the container; what would
    // overwrite a file, or name a container the recipe does not write, is refused before
    // anything runs.
    void convertWritesWhereTold_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Its meaning follows the exit code: with 0 it is matched against the format of the file
        // produced, otherwise against the text after "quorvel convert: ".
        QTest::addColumn<QString>("said"); // the format probed, or the start of the refusal
        QTest::newRow("the extension picks the container")
            << QStringList{"-o", "{dir}/made.mkv", "{clip}"} << 0 << "matroska";
        QTest::newRow("with a preset") << QStringList{"--preset", "mp3Extract", "-o", "{dir}/voice.mp3", "{clip}"} << 0
                                       << "mp3";
        // The output named here is the input itself, the case where overwriting would do the most
        // harm.
        QTest::newRow("an existing file") << QStringList{"-o", "{clip}", "{clip}"} << 2 << "the output already exists";
        QTest::newRow("two inputs") << QStringList{"-o", "{dir}/x.mp4", "{clip}", "{clip}"} << 2
                                    << "-o/--output takes exactly one input file";
        QTest::newRow("an unknown extension")
            << QStringList{"-o", "{dir}/x.xyz", "{clip}"} << 2 << "-o/--output: no known container";
        QTest::newRow("an extension against --format")
            << QStringList{"--format", "webm", "-o", "{dir}/x.mkv", "{clip}"} << 2 << "-o/--output: the extension";
    }
    void convertWritesWhereTold()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        for (QString &arg : args)
            arg.replace(QStringLiteral("{clip}"), clip).replace(QStringLiteral("{dir}"), dir.path());
        // Taken after the clip is made and before the run, so that a refused command can be shown
        // to have left no new file, not even an empty one.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        const CliRun run = runCli(QStringList{"convert"} + args);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        if (exitCode != 0) {
            QVERIFY2(run.err.startsWith(QStringLiteral("quorvel convert: ") + said), qPrintable(run.err));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
            return;
        }
        // The rows that get this far spell the option -o, with the path right after it. A row
        // expected to succeed with --output would need another way to find it.
        const QString output = args.at(args.indexOf(QStringLiteral("-o")) + 1);
        QCOMPARE(run.out, QStringLiteral("완료: %1 -> %2\n").arg(clip, output));
        // The finished file is probed by the same program, so the container is read from the file
        // and not from its extension. The expected text has no closing quote after the name, since
        // FFmpeg may list several names for one format, as in "matroska,webm".
        const CliRun probed = runCli({"probe", "--json", output});
        QVERIFY2(probed.out.contains(QStringLiteral("\"format_name\":\"%1").arg(said)), qPrintable(probed.out));
    }

    // -o names the edited file; a file already there is never overwritten.
    void editWritesWhereTold()
    {
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        const QString turned = dir.filePath(QStringLiteral("turned.mp4"));
        const CliRun first = runCli({"edit", "rotate", "--angle", "cw90", "-o", turned, clip});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(first.out, QStringLiteral("완료: %1\n").arg(turned));
        const CliRun probed = runCli({"probe", "--json", turned});
        // The fixture is 320 by 240. A quarter turn swaps the sides, so a width of 240 shows that
        // the rotation took place.
        QVERIFY2(probed.exitCode == 0 && probed.out.contains(QLatin1String("\"width\":240")), qPrintable(probed.out));
        const QByteArray made = QByteArray::number(QFileInfo(turned).size());
        // The second run uses another operation and the long spelling of the option, and would
        // have produced a file of a different kind under the same name. It has to stop with a
        // usage error and leave the file's size as it was.
        const CliRun again = runCli({"edit", "speed", "--factor", "2", "--output", turned, clip});
        QCOMPARE(again.exitCode, 2);
        QVERIFY2(again.err.startsWith(QStringLiteral("quorvel edit speed: the output already exists: ")),
                 qPrintable(again.err));
        QCOMPARE(QByteArray::number(QFileInfo(turned).size()), made);
    }

    // --verbose shows the debug log as QUORVEL_DEBUG=1 does; -q takes every command and keeps
    // failures.
    void verboseAndQuiet()
    {
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny(QStringLiteral("clip.mp4"));
        // Serves as the reference for the quiet run below, and shows that a plain run keeps its
        // log to itself.
        const CliRun plain = runCli({"probe", clip});
        QCOMPARE(plain.err, QString());
        const CliRun verbose = runCli({"convert", "--verbose", "--preset", "mp3Extract", "--output-dir",
                                       dir.filePath(QStringLiteral("out")), clip});
        QCOMPARE(verbose.exitCode, 0);
        QVERIFY2(verbose.err.contains(QStringLiteral("[ConvertService")), qPrintable(verbose.err));
        // One good and one missing file in the same quiet run: the good one must print exactly
        // what it prints without -q, and the failure must still be told.
        const CliRun quiet = runCli({"probe", "-q", clip, dir.filePath(QStringLiteral("missing.mp4"))});
        QCOMPARE(quiet.exitCode, 1);
        QCOMPARE(quiet.out, plain.out);
        QVERIFY2(quiet.err.startsWith(QStringLiteral("quorvel: probe: ")), qPrintable(quiet.err));
    }

    // The tools, for scripts: one JSON object with every path (null when not found) and the
    // version FFmpeg reports.
    void toolsAsJson()
    {
        const CliRun run = runCli({"tools", "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.count(QLatin1Char('\n')), 1);
        const auto json = nlohmann::ordered_json::parse(run.out.toStdString());
        QVERIFY(json["ffmpeg"].is_string()
                && QFileInfo(QString::fromStdString(json["ffmpeg"].get<std::string>())).isExecutable());
        QVERIFY(json["ffprobe"].is_string());
        // The download tool is optional, so null is a proper answer, whereas the tests can't do
        // without FFmpeg and FFprobe and demand a path for both.
        QVERIFY(json["yt_dlp"].is_null() || json["yt_dlp"].is_string());
        QVERIFY(!json["ffmpeg_version"].get<std::string>().empty());
        // The key has to be there whatever its value, so that a script can read it without first
        // asking whether it exists.
        QVERIFY(json.contains("custom_ffmpeg_path"));
    }

    // Names of presets and other choices are taken in any case, as a person types them.
    void choicesAreTakenInAnyCase()
    {
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny(QStringLiteral("clip.mp4"));
        QString first;
        for (const char *preset : {"mp3Extract", "mp3extract", "MP3EXTRACT"}) {
            const CliRun run = runCli(
                {"convert", "--print-commands", "--preset", preset, "--video-codec", "H264", clip});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // The output name holds a 13-digit number that can differ from run to run. It is cut
            // out of a copy so that the commands themselves can be compared.
            const QString command = QString(run.out).replace(QRegularExpression(QStringLiteral("\\d{13}")), QString());
            // The first spelling sets the reference, and the later ones must lead to the same
            // command.
            if (first.isEmpty())
                first = command;
            QCOMPARE(command, first);
        }
    }

    void convertOptionsAreChecked()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliRun run = runCli(QStringList{"convert"} + args);
        // Exit code 2 marks a mistake in how the command was typed, 1 a failure while working on a
        // file. Scripts can tell the two apart.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("quorvel convert: ") + message), qPrintable(run.err));
    }

    // Ctrl-C, a terminate request or a hang-up cancel the running conversion: FFmpeg stopped,
    // the partial output removed, the rest of the batch never started, and the shell told
    // which signal ended the run. A second Ctrl-C stops FFmpeg at once, still cleanly.
    void interruptCancelsTheRunningTaskCleanly_data()
    {
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<int>("exitCode");
        // The codes follow the shell's rule of 128 plus the signal's number: SIGINT is 2 and gives
        // 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
        QTest::newRow("Ctrl-C") << QList<int>{SIGINT} << 130;
        QTest::newRow("Ctrl-C twice") << QList<int>{SIGINT, SIGINT} << 130;
        QTest::newRow("terminate request") << QList<int>{SIGTERM} << 143;
        QTest::newRow("hang-up") << QList<int>{SIGHUP} << 129;
    }

    // Started under nohup (the hang-up ignored), the conversion outlives the terminal: the
    // hang-up changes nothing and the file is finished.
    void ignoredHangUpStaysIgnored()
    {
        QTemporaryDir dir;
        const QString input = MediaFixtures(dir.path()).grainy(QStringLiteral("short.mp4"), 4.0);
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QProcess cli;
        // Runs in the child between fork and exec. An ignored signal stays ignored across exec,
        // while a handler would be reset, so the program starts in the state nohup would give it.
        // It has to notice this and not install a handler of its own for the hang-up.
        cli.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {"convert", "--preset", "messenger", "--output-dir", outDir, input});
        QVERIFY(cli.waitForStarted());
        // A folder that doesn't exist yet lists as empty, so this is simply false until the
        // program has made it and FFmpeg has written its first bytes.
        const auto written = [&outDir] {
            const auto files = QDir(outDir).entryInfoList(QDir::Files);
            return !files.isEmpty() && files.first().size() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);
        const qint64 pid = cli.processId();
        // The conversion may have ended already, and then the id is 0. kill(0) would send the
        // hang-up to the test's own process group.
        if (cli.state() == QProcess::Running && pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGHUP);
        QVERIFY(cli.waitForFinished(120000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QVERIFY2(cli.exitCode() == 0, qPrintable(out + QString::fromUtf8(cli.readAllStandardError())));
        QVERIFY2(out.startsWith(QStringLiteral("완료: ")), qPrintable(out));
    }

    void interruptCancelsTheRunningTaskCleanly()
    {
        QFETCH(QList<int>, sent);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("long.mp4"));
        // A copy, so that its path can be named in the expected output and the shared clip isn't
        // put at risk by a run that is cut short.
        QVERIFY(QFile::copy(longClip(), input));
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {"convert", "--preset", "youtube", "--output-dir", outDir, input, input});
        // The same input is given twice to make a batch of two: one task that is running when the
        // signal comes and one that still waits.
        QVERIFY(cli.waitForStarted());
        // Wait until FFmpeg has written into its output (the name is claimed, empty, before).
        const auto written = [&outDir] {
            const auto files = QDir(outDir).entryInfoList(QDir::Files);
            return !files.isEmpty() && files.first().size() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);
        // The pause between signals runs the event loop, so the state that is checked before the
        // next one is up to date. In the row with two signals the program may be gone before the
        // second.
        for (const int signal : sent) {
            const qint64 pid = cli.processId(); // 0 once it has ended: kill(0) would hit this test
            if (cli.state() == QProcess::Running && pid > 0)
                ::kill(static_cast<pid_t>(pid), signal);
            QTest::qWait(50);
        }
        QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 20000);
        // The program must catch the signal, clean up and then leave with the agreed code by
        // itself. Dying from the signal would show as a crash exit here.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY2(cli.exitCode() == exitCode, qPrintable(QString::number(cli.exitCode()) + '\n' + out));
        // The second file, still waiting, ends cancelled too; it never started.
        QCOMPARE(out, QStringLiteral("취소됨: %1\n취소됨: %1\n").arg(input));
        QVERIFY2(QDir(outDir).entryList(QDir::Files).isEmpty(), "the partial output is removed");
        // The output folder is part of FFmpeg's arguments, so a process that still names it is an
        // encoder left behind. It is polled because a process may take a moment to disappear.
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(outDir), QStringList(), 5000);
    }

    // Two `install-ffmpeg` at once: one installs, the other says one is running and leaves
    // the tools folder alone; the tools in place at the end are whole and run.
    void installsAcrossProcesses()
    {
        QTemporaryDir home;
        LoopbackHttpServer server;
        LoopbackHttpServer::Response slow{200, readAll(makeFakeFFmpegArchive(home.filePath(QStringLiteral("pack"))))};
        // Half the archive per second makes the download last about two seconds, long enough for
        // the second program to meet the first at work. The lower limit of 1 keeps the rate above
        // zero when the halving gives 0.
        slow.bytesPerSecond = std::max<qint64>(slow.body.size() / 2, 1);
        server.serve(QStringLiteral("/ffmpeg.tar.xz"), slow);
        const QString tools = home.filePath(QStringLiteral("appdata/QuorvelPro/tools"));
        QProcess first;
        QProcess second;
        for (QProcess *cli : {&first, &second})
            cli->setProcessEnvironment(installEnvironment(home.path(), server.url(QStringLiteral("/ffmpeg.tar.xz"))));
        first.start(QStringLiteral(QUORVEL_CLI_PATH), {"install-ffmpeg"});
        // Waiting for the lock settles which of the two is the holder; started together, either
        // could win. The wait also runs the event loop that the server needs to feed the first
        // program.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tools + QStringLiteral("/.install.lock")), 20000);
        second.start(QStringLiteral(QUORVEL_CLI_PATH), {"install-ffmpeg"});
        // This wait doesn't run the event loop, so the server sends nothing more in the meantime.
        // The first install is therefore still unfinished when the second is refused.
        QVERIFY(second.waitForFinished(30000));
        const QString refusal = QString::fromUtf8(second.readAllStandardError());
        QCOMPARE(second.exitCode(), 1);
        // The refusal names the process that holds the install, which must be the first program
        // and not the second itself.
        QVERIFY2(
            refusal.contains(QStringLiteral("다른 FFmpeg 설치가 이미 진행 중입니다 (PID %1)").arg(first.processId())),
            qPrintable(refusal));
        // Polled and not waited for with waitForFinished, because the rest of the download has to
        // be served by this thread's event loop.
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 30000);
        const QString out = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY2(first.exitCode() == 0, qPrintable(out + QString::fromUtf8(first.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("설치 완료: %1/ffmpeg").arg(tools)), qPrintable(out));
        // Hidden entries are included, so the lock file and the working folder must be gone as
        // well. The names are sorted, so the list can be compared as it stands.
        QCOMPARE(QDir(tools).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"ffmpeg", "ffprobe"}));
        QProcess version;
        // Running the installed file proves more than its name does: it was unpacked whole and can
        // be executed.
        version.start(tools + QStringLiteral("/ffmpeg"), {"-version"});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.readAllStandardOutput(), QByteArray("ffmpeg version 9.9-fake\n"));
    }

    // Ctrl-C or a terminate request in the middle of the download stops the install and
    // leaves nothing; a kill leaves its working folder, which the next install sweeps.
    void interruptedInstallLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl-C") << int(SIGINT) << 130;
        QTest::newRow("terminate request") << int(SIGTERM) << 143;
        // The -1 is a mark and not an exit code to compare: a killed program has none, and the
        // test then takes its other branch.
        QTest::newRow("kill") << int(SIGKILL) << -1;
    }

    void interruptedInstallLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QTemporaryDir home;
        LoopbackHttpServer server;
        const QByteArray archive = readAll(makeFakeFFmpegArchive(home.filePath(QStringLiteral("pack"))));
        LoopbackHttpServer::Response slow{200, archive};
        // A twentieth of the archive per second stretches the download to about twenty seconds, so
        // the signal lands in the middle of it. The same archive is also served at full speed for
        // the install that comes after a kill.
        slow.bytesPerSecond = std::max<qint64>(archive.size() / 20, 1);
        server.serve(QStringLiteral("/slow.tar.xz"), slow);
        server.serve(QStringLiteral("/fast.tar.xz"), archive);
        const QString tools = home.filePath(QStringLiteral("appdata/QuorvelPro/tools"));
        const auto entries = [&tools] {
            return QDir(tools).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        };

        QProcess cli;
        cli.setProcessEnvironment(installEnvironment(home.path(), server.url(QStringLiteral("/slow.tar.xz"))));
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), {"install-ffmpeg"});
        // True once a hidden working folder exists and the archive in it has some bytes. A file
        // that isn't there has size 0, so no separate check is needed.
        const auto downloading = [&] {
            const QStringList working = QDir(tools).entryList({QStringLiteral(".install-*")},
                                                              QDir::Dirs | QDir::Hidden);
            return !working.isEmpty()
                && QFileInfo(tools + QLatin1Char('/') + working.first() + QStringLiteral("/ffmpeg_linux.tar.xz")).size()
                > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(downloading(), 20000);
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(20000));
        if (exitCode >= 0) {
            QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
            QCOMPARE(cli.exitCode(), exitCode);
            QVERIFY2(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("설치를 취소했습니다.")),
                     "the install says it was cancelled");
            // A tools folder that was removed and one that is empty both list as nothing; either
            // is accepted.
            QCOMPARE(entries(), QStringList());
            return;
        }
        // SIGKILL can't be caught, so the program had no chance to clean up. Something must be
        // left here, or the next install would have nothing to sweep and the last check would
        // prove nothing.
        QVERIFY(!entries().isEmpty());
        QProcess again;
        again.setProcessEnvironment(installEnvironment(home.path(), server.url(QStringLiteral("/fast.tar.xz"))));
        again.start(QStringLiteral(QUORVEL_CLI_PATH), {"install-ffmpeg"});
        QTRY_COMPARE_WITH_TIMEOUT(again.state(), QProcess::NotRunning, 30000); // the server needs the loop
        QCOMPARE(again.exitCode(), 0);
        // Exactly the two tools: the leftovers of the killed run are gone and the new run left
        // none of its own.
        QCOMPARE(entries(), QStringList({"ffmpeg", "ffprobe"}));
    }

    // When the program itself is killed, no FFmpeg goes on writing behind its back.
    void childrenDieWithTheProgram()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("long.mp4"));
        QVERIFY(QFile::copy(longClip(), input));
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), {"convert", "--preset", "youtube", "--output-dir", outDir, input});
        QVERIFY(cli.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!processesMentioning(outDir).isEmpty(), 30000);
        ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
        // SIGKILL gives the program no moment in which to stop its encoder, so the encoder's end
        // can't depend on the program's own clean-up. The check after this one is polled, since
        // the encoder may outlast its parent briefly.
        QVERIFY(cli.waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(outDir), QStringList(), 5000);
    }

    // A file that is not converted is named with its reason, and the run fails, whatever the
    // reason; a good file beside it is still converted.
    void convertReportsEveryFileItDoesNotConvert_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zero-byte file") << "empty";
        QTest::newRow("text named .mp4") << "text";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("no ffprobe on this machine") << "noprobe";
    }

    void convertReportsEveryFileItDoesNotConvert()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString good = media.videoWithAudio(QStringLiteral("good.mp4"), 1.0);
        // For the missing file nothing is created under this name; the empty and text cases put a
        // fixture there.
        QString bad = dir.filePath(QStringLiteral("bad.mp4"));
        if (kind == QLatin1String("empty"))
            bad = media.zeroByte(QStringLiteral("bad.mp4"));
        else if (kind == QLatin1String("text"))
            bad = media.textAsMp4(QStringLiteral("bad.mp4"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QTemporaryDir bin;
        // PATH is cut down to a folder that holds nothing but a link to ffmpeg, so the program
        // finds the encoder but no ffprobe. Both inputs are then the good clip, because the fault
        // lies with the machine and not with a file.
        if (kind == QLatin1String("noprobe")) {
            QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                bin.filePath(QStringLiteral("ffmpeg"))));
            env.insert(QStringLiteral("PATH"), bin.path());
            bad = good;
        }
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {"convert", "--preset", "mp3Extract", "--output-dir", outDir, bad, good});
        QVERIFY(cli.waitForFinished(60000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(err.contains(bad), qPrintable(err));
        // Without ffprobe no file can be converted, so the message is checked and no finished file
        // is expected. In the other cases the good clip, given after the bad one, must still come
        // out as the single output.
        if (kind == QLatin1String("noprobe")) {
            QVERIFY2(err.contains(QStringLiteral("FFprobe를 찾을 수 없습니다. 설정에서 FFmpeg를 설치하세요.")),
                     qPrintable(err));
        } else {
            QVERIFY2(out.contains(QStringLiteral("완료: %1").arg(good)), qPrintable(out + err));
            QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), 1);
        }
    }

    void interruptCancelsAnEditCleanly_data()
    {
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Ctrl-C") << QList<int>{SIGINT} << 130;
        // The second stops FFmpeg at once, without waiting for it to finish its file.
        QTest::newRow("Ctrl-C twice") << QList<int>{SIGINT, SIGINT} << 130;
        QTest::newRow("terminate request") << QList<int>{SIGTERM} << 143;
        QTest::newRow("hang-up") << QList<int>{SIGHUP} << 129;
    }

    void interruptCancelsAnEditCleanly()
    {
        QFETCH(QList<int>, sent);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("long.mp4"));
        QVERIFY(QFile::copy(longClip(), input));
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH), {"edit", "resize", "--size", "1920x1080", input});
        QVERIFY(cli.waitForStarted());
        // Wait until FFmpeg has written into its output (the name is claimed, empty, before).
        const auto output = [&dir]() -> QFileInfo {
            const auto found = QDir(dir.path()).entryInfoList({"long_resized_*"}, QDir::Files);
            return found.isEmpty() ? QFileInfo() : found.first();
        };
        QTRY_VERIFY_WITH_TIMEOUT(output().exists() && output().size() > 0, 30000);
        // Only FFmpeg names the output on its command line.
        const QString outputStart = dir.filePath(QStringLiteral("long_resized_"));
        // The program's own command line holds the input, long.mp4, which doesn't contain this
        // start. The single match is therefore the running encoder, and the same search can later
        // show that it is gone.
        QCOMPARE(processesMentioning(outputStart).size(), 1);
        for (const int signal : sent) {
            // Once the run has ended its id is 0, and kill(0) would signal this test's own
            // process group.
            const qint64 pid = cli.processId();
            if (cli.state() == QProcess::Running && pid > 0)
                ::kill(static_cast<pid_t>(pid), signal);
            QTest::qWait(50);
        }
        // It may well have ended already, during the pause between two signals.
        QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 20000);
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == exitCode, qPrintable(QString::number(cli.exitCode()) + '\n' + out + err));
        // A cancelled edit is reported by the output it was making, unlike a cancelled conversion,
        // which is reported by its input.
        QVERIFY2(out.startsWith(QStringLiteral("취소됨: ") + outputStart), qPrintable(out));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.mp4"}); // the partial output is gone
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(outputStart), QStringList(), 5000); // and FFmpeg with it
    }

    void probeWithoutFilesIsAUsageError()
    {
        const CliRun run = runCli({"probe", "--json"});
        QCOMPARE(run.exitCode, 2);
        // The whole text is compared: the reason, the usage line of this command and the hint at
        // its help. An option alone, here --json, doesn't count as something to work on.
        QCOMPARE(run.err,
                 QStringLiteral("quorvel probe: no input files\nUsage: quorvel probe [--json] FILE...\n"
                                "Try 'quorvel probe --help'.\n"));
    }

    void editCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outcome"); // done, json, or else the start of standard error
        // {clip} and {other} are one-second fixtures in {dir}, the working folder of the run;
        // {existing} is a file that is already there.
        QTest::newRow("trim") << QStringList{"trim",         "--start", "00:00:00.200", "--end",
                                             "00:00:00.800", "--mode",  "precise",      "{clip}"}
                              << 0 << "done";
        QTest::newRow("merge") << QStringList{"merge", "--output", "{dir}/merged.mp4", "{clip}", "{other}"} << 0
                               << "done";
        QTest::newRow("speed") << QStringList{"speed", "--factor", "2", "{clip}"} << 0 << "done";
        QTest::newRow("resize") << QStringList{"resize", "--size", "160x120", "{clip}"} << 0 << "done";
        QTest::newRow("rotate") << QStringList{"rotate", "--angle", "cw90", "{clip}"} << 0 << "done";
        QTest::newRow("flip") << QStringList{"flip", "--direction", "vertical", "{clip}"} << 0 << "done";
        // After "--" the name is taken as a file even though it starts with a dash. It is also
        // relative, so it works only because the test runs the program inside the fixture folder.
        QTest::newRow("relative name with a leading dash, after --")
            << QStringList{"flip", "--direction", "none", "--", "-leading-dash.mp4"} << 0 << "done";
        QTest::newRow("relative name with a leading dash, read as an option")
            << QStringList{"flip", "--direction", "none", "-leading-dash.mp4"} << 2
            << "quorvel edit flip: Unknown option 'leading-dash.mp4'.";
        QTest::newRow("json") << QStringList{"rotate", "--angle", "none", "--json", "{clip}"} << 0 << "json";
        QTest::newRow("speed factor 9") << QStringList{"speed", "--factor", "9", "{clip}"} << 2
                                        << "quorvel edit speed: --factor must be a number from 0.25 to 4.0";
        // Both times are valid by themselves and lie within the clip; it is their order that is
        // refused, as a usage error.
        QTest::newRow("trim start after end")
            << QStringList{"trim", "--start", "00:00:00.800", "--end", "00:00:00.200", "{clip}"} << 2
            << "quorvel edit trim: --start";
        QTest::newRow("option of another operation")
            << QStringList{"trim", "--angle", "cw90", "--start", "0", "--end", "1", "{clip}"} << 2
            << "quorvel edit trim: Unknown option 'angle'.";
        // Two arguments but one file: the inputs are counted as different files, so the same clip
        // given twice isn't enough for a merge.
        QTest::newRow("merge of one file") << QStringList{"merge", "--output", "{dir}/one.mp4", "{clip}", "{clip}"} << 2
                                           << "quorvel edit merge: merge needs at least two different files";
        QTest::newRow("merge onto an existing file")
            << QStringList{"merge", "--output", "{existing}", "{clip}", "{other}"} << 2
            << "quorvel edit merge: the output already exists: ";
        // With exit code 1 the expected text may stand anywhere in the line, since the file's path
        // comes before it. With exit code 2 it has to be the start of standard error.
        QTest::newRow("missing input") << QStringList{"rotate", "--angle", "cw90", "{dir}/missing.mp4"} << 1
                                       << "파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요.";
        // The same checks as in the window, before FFmpeg starts.
        QTest::newRow("trim past the end") << QStringList{"trim", "--start", "00:00:30", "--end", "00:00:40", "{clip}"}
                                           << 1 << "시작 시간이 파일 길이(1.0초)를 넘습니다.";
        QTest::newRow("merge re-encoded")
            << QStringList{"merge", "--reencode", "--output", "{dir}/again.mp4", "{clip}", "{other}"} << 0 << "done";
        // Refused by the edit service itself: reported, not a crash.
        QTest::newRow("merge of a name with a line break")
            << QStringList{"merge", "--output", "{dir}/never.mp4", "{dir}/a\nb.mp4", "{clip}"} << 1
            << "A file name with a line break cannot be merged: ";
    }

    void losslessTrimSaysWhereTheCutStarts()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString clip = media.keyframeClip(QStringLiteral("gop.mp4"), 10.0, 50); // a keyframe every 2 s
        const QString out = dir.filePath(QStringLiteral("cut.mp4"));
        const CliRun run = runCli(
            {"edit", "trim", "--start", "3", "--end", "7", "--mode", "lossless", "-o", out, clip});
        // A lossless cut can begin only at a keyframe. With keyframes at 0, 2, 4 seconds and so
        // on, a start at 3 moves back to 2. The end stays at 7, so the length is 7 - 2 = 5 seconds
        // and not the 4 that were asked for. The program must say so before it names the result.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QStringLiteral("실제 시작 00:00:02.000 (키프레임), 길이 00:00:05.000\n완료: %1\n").arg(out));
    }

    void editCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString clip = media.videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        // The second clip is made only for rows that use it, as an argument of its own; contains()
        // compares whole arguments and not parts of them.
        const QString other = args.contains(QStringLiteral("{other}"))
            ? media.videoWithAudio(QStringLiteral("other.mp4"), 1.0)
            : QString();
        if (args.contains(QStringLiteral("-leading-dash.mp4")))
            QVERIFY(QFile::copy(clip, dir.filePath(QStringLiteral("-leading-dash.mp4"))));
        const QString existing = media.textAsMp4(QStringLiteral("existing.mp4"));
        for (QString &arg : args)
            arg.replace(QStringLiteral("{clip}"), clip)
                .replace(QStringLiteral("{other}"), other)
                .replace(QStringLiteral("{existing}"), existing)
                .replace(QStringLiteral("{dir}"), dir.path());
        // Taken once the fixtures of the row are in place, so that whatever is new after the run
        // was written by the program.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

        // The merge list goes to the application's temp folder: keep it in this test's folder.
        const QByteArray savedAppData = qgetenv("APPDATA");
        const QString savedCwd = QDir::currentPath();
        qputenv("APPDATA", dir.filePath(QStringLiteral("appdata")).toUtf8());
        QDir::setCurrent(dir.path());
        const CliRun run = runCli(QStringList{"edit"} + args);
        QDir::setCurrent(savedCwd);
        qputenv("APPDATA", savedAppData);

        QVERIFY2(run.exitCode == exitCode,
                 qPrintable(QStringLiteral("exit %1\n%2%3").arg(run.exitCode).arg(run.out, run.err)));
        // Folders aren't listed, so the appdata folder the run may create isn't taken for an
        // output.
        QStringList newFiles = QDir(dir.path()).entryList(QDir::Files);
        for (const QString &file : filesBefore)
            newFiles.removeAll(file);
        if (exitCode != 0) {
            // A failure is one line on standard error, the command first, never a class name;
            // a usage error names the command and shows the usage.
            if (exitCode == 1)
                QVERIFY2(run.err.startsWith(QStringLiteral("quorvel: edit ")) && run.err.contains(outcome)
                             && !run.err.contains(QLatin1String("Exception")) && run.err.count(QLatin1Char('\n')) == 1,
                         qPrintable(run.err));
            else
                QVERIFY2(run.err.startsWith(outcome), qPrintable(run.err));
            if (exitCode == 2)
                QVERIFY(run.err.contains(QStringLiteral("Usage: quorvel edit")));
            QCOMPARE(run.out, QString()); // a failure prints nothing on standard output
            // A failed edit must not leave a partial or empty output behind, whether it was
            // refused at once or failed later.
            QVERIFY2(newFiles.isEmpty(), qPrintable(newFiles.join(QLatin1Char(' '))));
            return;
        }
        QCOMPARE(run.err, QString());
        QString output;
        if (outcome == QLatin1String("json")) {
            const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1);
            const auto task = nlohmann::ordered_json::parse(lines[0].toStdString());
            QVERIFY(task.is_object());
            QVERIFY(task["succeeded"] == true);
            // On success the key is still there and holds null, so a reader can test the value
            // without asking first whether the key exists.
            QVERIFY(task.contains("error") && task["error"].is_null());
            output = QString::fromStdString(task["output_path"].get<std::string>());
        } else {
            QVERIFY2(run.out.startsWith(QStringLiteral("완료: ")) && run.out.endsWith(QLatin1Char('\n'))
                         && run.out.count(QLatin1Char('\n')) == 1,
                     qPrintable(run.out));
            // The path lies between a prefix of four characters, two syllables, a colon and a
            // space, and the newline at the end.
            output = run.out.mid(4).chopped(1);
        }
        // The path must be absolute even in the row where the input was given by a relative name.
        QVERIFY2(QFileInfo(output).isAbsolute() && QFileInfo(output).size() > 1000, qPrintable(output));
        // Written beside the input (merge: where it was told), and nothing else left there.
        QCOMPARE(QFileInfo(output).absolutePath(), QFileInfo(clip).absolutePath());
        // One new file and no second one: no temporary or half-written file may remain beside the
        // result.
        QCOMPARE(newFiles, QStringList{QFileInfo(output).fileName()});
        // The list that a merge needs must be deleted after use. For operations that write none
        // the folder may not exist, and it then lists as empty too.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("appdata/QuorvelPro/temp"))).entryList(QDir::Files), QStringList());
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display and still have the
// event loop that the polling checks, the signal spy and the server depend on. The include after
// it brings in the code moc generates, which is needed here because the Q_OBJECT class is declared
// in a source file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
