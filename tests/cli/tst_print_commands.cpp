#include "media_fixtures.h"
#include "recording_ffprobe.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;

    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

Run runProgram(const QString &program, const QStringList &args, const QString &workingFolder = {},
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               const QString &standardInput = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (!standardInput.isEmpty())
        process.setStandardInputFile(standardInput);
    process.start(program, args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run quorvel(const QStringList &args, const QString &workingFolder = {},
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return runProgram(QStringLiteral(QUORVEL_CLI_PATH), args, workingFolder, env);
}

// The words a POSIX shell (dash) makes of one printed line.
QStringList shellWords(const QString &line, const QString &workingFolder)
{
    const Run run = runProgram(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("set -- %1; printf '%s\\0' \"$@\"").arg(line)},
                               workingFolder);
    if (run.exitCode != 0)
        return {};
    QStringList words = run.out.split(QLatin1Char('\0'));
    words.removeLast(); // after the last terminator
    return words;
}

QStringList jsonWords(const QString &line)
{
    QStringList words;
    for (const auto &word : nlohmann::json::parse(line.toStdString()))
        words << QString::fromStdString(word.get<std::string>());
    return words;
}

// Output names carry the time they were made; two runs differ only there.
QStringList withoutTimes(QStringList words)
{
    static const QRegularExpression time(QStringLiteral("_converted_\\d{13}"));
    for (QString &word : words)
        word.replace(time, QStringLiteral("_converted_TIME"));
    return words;
}

// What ffprobe says of a finished output: its streams and its length.
struct Probed
{
    QStringList streams; // "video h264 160x120", "audio opus 1ch"
    double seconds = 0;
};

Probed probe(const QString &file)
{
    const Run run = runProgram(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                               {"-v", "error", "-show_entries",
                                "stream=codec_type,codec_name,width,height,channels"
                                ":format=duration",
                                "-of", "json", file});
    Probed probed;
    if (run.exitCode != 0)
        return probed;
    const auto json = nlohmann::json::parse(run.out.toStdString());
    for (const auto &stream : json["streams"]) {
        QString text = QString::fromStdString(stream["codec_type"].get<std::string>()) + QLatin1Char(' ')
            + QString::fromStdString(stream["codec_name"].get<std::string>());
        if (stream.contains("width"))
            text += QStringLiteral(" %1x%2").arg(stream["width"].get<int>()).arg(stream["height"].get<int>());
        if (stream.contains("channels"))
            text += QStringLiteral(" %1ch").arg(stream["channels"].get<int>());
        probed.streams << text;
    }
    probed.seconds = std::stod(json["format"]["duration"].get<std::string>());
    return probed;
}
} // namespace

// quorvel convert --print-commands: the FFmpeg command of each file's conversion, printed
// to be run elsewhere.
class TestPrintCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each printed line is one shell command whose words are exactly those of the JSON form:
    // FFmpeg's absolute path, the input and output as absolute paths, whatever their names.
    void namesSurviveTheShellWordForWord_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : MediaFixtures::awkwardNames())
            QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("shell syntax") << QStringLiteral("$(touch pwned) `x` *; & \\ ~.mp4");
    }

    void namesSurviveTheShellWordForWord()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny(name);
        const QString outDir = dir.filePath(QStringLiteral("결과 폴더"));
        // Relative, after "--", from the clip's folder: a name such as "-leading-dash.mp4" is a
        // file, and the printed path is absolute all the same.
        const QStringList args{"convert", "--print-commands", "--format", "mkv", "--output-dir", outDir, "--", name};
        const Run text = quorvel(args, dir.path());
        const Run json = quorvel(QStringList{QStringLiteral("convert"), QStringLiteral("--json")} + args.mid(1),
                                 dir.path());
        QVERIFY2(text.exitCode == 0 && json.exitCode == 0, qPrintable(text.err + json.err));
        QCOMPARE(text.err, QString());
        QCOMPARE(text.lines().size(), 1);
        QCOMPARE(json.lines().size(), 1);

        const QStringList words = shellWords(text.lines().first(), dir.path());
        QCOMPARE(withoutTimes(words), withoutTimes(jsonWords(json.lines().first())));
        QCOMPARE(words.first(), QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
        QCOMPARE(words.at(words.indexOf(QStringLiteral("-i")) + 1), clip);
        QVERIFY2(QRegularExpression(QStringLiteral("^%1/%2_converted_\\d{13}\\.mkv$")
                                        .arg(QRegularExpression::escape(outDir),
                                             QRegularExpression::escape(QFileInfo(name).completeBaseName())))
                     .match(words.last())
                     .hasMatch(),
                 qPrintable(words.last()));
        QVERIFY(!words.contains(QStringLiteral("-progress")));
        // Printing converts nothing and claims nothing: the output folder is made, and empty.
        QCOMPARE(QDir(outDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    // Outputs that would share a name get distinct ones, as conversions reserving their names
    // would; and a command never overwrites a file that appeared after it was printed.
    void outputsAreDistinctAndNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString first = MediaFixtures(dir.filePath(QStringLiteral("a"))).tiny(QStringLiteral("clip.mov"));
        const QString second = MediaFixtures(dir.filePath(QStringLiteral("b"))).tiny(QStringLiteral("clip.mov"));
        const QString outDir = dir.filePath(QStringLiteral("out"));
        const Run run = quorvel(
            {"convert", "--print-commands", "--json", "--output-dir", outDir, first, second, first});
        QCOMPARE(run.exitCode, 0);
        QStringList outputs;
        for (const QString &line : run.lines())
            outputs << jsonWords(line).last();
        QCOMPARE(outputs.size(), 3);
        QCOMPARE(QSet<QString>(outputs.cbegin(), outputs.cend()).size(), 3);

        // Something else takes the first name before the command runs.
        QFile taken(outputs.first());
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("someone else's file");
        taken.close();
        const QStringList command = jsonWords(run.lines().first());
        const Run ffmpeg = runProgram(command.first(), command.mid(1));
        QVERIFY(ffmpeg.exitCode != 0);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("someone else's file"));
    }

    // A file the recipe cannot be applied to gets no command and the message a conversion
    // gives; the other files still get theirs.
    void refusalsMatchTheConversion_data()
    {
        QTest::addColumn<QStringList>("recipe");
        QTest::addColumn<QString>("message");
        QTest::newRow("codec the container cannot hold")
            << QStringList{"--format", "webm", "--video-codec", "h264"}
            << "quorvel: convert: {refused}: 변환할 수 없습니다 (WebM cannot hold H.264 video; it takes AV1, VP9)\n";
        QTest::newRow("copied codec the container cannot hold")
            << QStringList{"--format", "webm", "--video-copy"}
            << "quorvel: convert: {refused}: 변환할 수 없습니다 (WebM cannot hold H.264 video (copied from the input); "
               "it takes AV1, VP9)\n";
        QTest::newRow("missing input")
            << QStringList{"--format", "mkv"}
            << "quorvel: convert: {refused}: 파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 "
               "확인하세요. (Input file not found: {refused})\n";
    }

    void refusalsMatchTheConversion()
    {
        QFETCH(QStringList, recipe);
        QFETCH(QString, message);
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        // The audio-only file is accepted by every recipe above: WebM takes its audio as Opus.
        const QString accepted = media.audioOnly(QStringLiteral("voice.m4a"), 1.0);
        const QString refused = QTest::currentDataTag() == QByteArray("missing input")
            ? dir.filePath(QStringLiteral("missing.mp4"))
            : media.tiny(QStringLiteral("clip.mp4"));
        message.replace(QStringLiteral("{refused}"), refused);
        const QStringList args = recipe
            + QStringList{"--output-dir", dir.filePath(QStringLiteral("out")), refused, accepted};

        const Run converted = quorvel(QStringList{"convert"} + args);
        QCOMPARE(converted.exitCode, 1);
        QVERIFY2((converted.out + converted.err).contains(message), qPrintable(converted.out + converted.err));

        const Run printed = quorvel(QStringList{"convert", "--print-commands"} + args);
        QCOMPARE(printed.exitCode, 1);
        QCOMPARE(printed.err, message);
        QCOMPARE(printed.lines().size(), 1);
        QVERIFY2(printed.out.contains(QStringLiteral("voice_converted_")), qPrintable(printed.out));
    }

    // --hw offers this system's accelerators, and a printed command uses the encoder a
    // conversion here would: one whose hardware is missing gives way to the software encoder
    // (the note says so), so the command runs. Another system's accelerator is refused.
    void hardwareEncodersAreSettledBeforePrinting_data()
    {
        QTest::addColumn<QString>("accelerator");
        QTest::addColumn<QString>("hardwareEncoder");
        QTest::newRow("VA-API") << "vaapi"
                                << "h264_vaapi";
        QTest::newRow("NVENC") << "NVENC"
                               << "h264_nvenc";
        QTest::newRow("Quick Sync") << "qsv"
                                    << "h264_qsv";
        QTest::newRow("VideoToolbox is not this system's") << "videotoolbox" << QString();
        QTest::newRow("AMF is not this system's") << "amf" << QString();
    }
    void hardwareEncodersAreSettledBeforePrinting()
    {
        QFETCH(QString, accelerator);
        QFETCH(QString, hardwareEncoder);
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny();
        const Run printed = quorvel({"convert", "--print-commands", "--json", "--hw", accelerator, "--output-dir",
                                     dir.filePath(QStringLiteral("out")), clip});
        if (hardwareEncoder.isEmpty()) {
            QCOMPARE(printed.exitCode, 2);
            QVERIFY2(printed.err.contains(QStringLiteral("not available on this system")), qPrintable(printed.err));
            QVERIFY2(printed.err.contains(QStringLiteral("none vaapi nvenc qsv")), qPrintable(printed.err));
            return;
        }
        QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
        const QStringList command = jsonWords(printed.lines().first());
        if (command.contains(hardwareEncoder)) {
            QVERIFY(printed.err.isEmpty()); // this machine has the hardware
        } else {
            QVERIFY2(command.contains(QStringLiteral("libx264")), qPrintable(command.join(' ')));
            QVERIFY(!command.contains(QStringLiteral("-vaapi_device")));
            QVERIFY2(printed.err.startsWith(QStringLiteral("quorvel: convert: 하드웨어 인코더(%1)를 쓸 수 없어 "
                                                           "소프트웨어 인코더(libx264)를 사용했습니다")
                                                .arg(hardwareEncoder)),
                     qPrintable(printed.err));
        }
        const Run ran = runProgram(command.first(), command.mid(1));
        QVERIFY2(ran.exitCode == 0, qPrintable(ran.err));
    }

    // Two passes are two runs sharing a statistics file: no single line can carry them. The
    // switch on a CRF recipe (the YouTube preset) changes nothing and prints as usual.
    void twoPassRecipesAreNotPrinted()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString clip = media.tiny(QStringLiteral("clip.mp4"));
        const QString out = dir.filePath(QStringLiteral("out"));
        const Run twoPass = quorvel(
            {"convert", "--print-commands", "--video-bitrate", "1M", "--two-pass", "--output-dir", out, clip});
        QCOMPARE(twoPass.exitCode, 2);
        QCOMPARE(twoPass.out, QString());
        QVERIFY2(twoPass.err.contains(QStringLiteral("leave out --two-pass")), qPrintable(twoPass.err));
        const Run youtube = quorvel({"convert", "--print-commands", "--preset", "youtube", "--output-dir", out, clip});
        QCOMPARE(youtube.exitCode, 0);
        QCOMPARE(youtube.lines().size(), 1);
        QVERIFY(!youtube.out.contains(QStringLiteral("-pass")));
    }

    // A probe is made only for recipes whose command or verdict depends on the input; without
    // an ffprobe, the others still print.
    void probesOnlyWhatTheRecipeNeeds_data()
    {
        QTest::addColumn<QStringList>("recipe");
        QTest::addColumn<bool>("probes");
        QTest::newRow("plain MP4") << QStringList{"--preset", "smartphone"} << false;
        QTest::newRow("WebM with its own codecs") << QStringList{"--format", "webm"} << false;
        QTest::newRow("size target: a rate from the length") << QStringList{"--target-size", "1"} << true;
        QTest::newRow("GIF: a palette for short clips") << QStringList{"--format", "gif"} << true;
        QTest::newRow("MP3: only from an input with audio") << QStringList{"--preset", "mp3Extract"} << true;
        QTest::newRow("copied video: its codec must fit") << QStringList{"--video-copy"} << true;
    }

    void probesOnlyWhatTheRecipeNeeds()
    {
        QFETCH(QStringList, recipe);
        QFETCH(bool, probes);
        QTemporaryDir dir;
        const QString clip = MediaFixtures(dir.path()).tiny();
        QTemporaryDir bin;
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                            bin.filePath(QStringLiteral("ffmpeg"))));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path());
        const Run run = quorvel(QStringList{"convert", "--print-commands"} + recipe + QStringList{clip}, {}, env);
        if (probes) {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err,
                     QStringLiteral("quorvel: convert: %1: FFprobe를 찾을 수 없습니다. 설정에서 FFmpeg를 설치하세요.\n")
                         .arg(clip));
            QCOMPARE(run.out, QString());
        } else {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QVERIFY(run.out.startsWith(bin.filePath(QStringLiteral("ffmpeg")) + QLatin1Char(' ')));
        }
    }

    // A recipe that reads its inputs reads them side by side, and the commands still come out
    // in the order the files were given, a slow first file's first.
    void probesOverlapAndCommandsKeepTheirOrder()
    {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one core: probes run one at a time");
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QStringList files{media.tiny(QStringLiteral("slow.mp4")), media.tiny(QStringLiteral("b.mp4")),
                                media.tiny(QStringLiteral("c.mp4"))};
        RecordingFFprobe ffprobe(0.1, 0.8);
        const Run run = quorvel(QStringList{"convert", "--print-commands", "--target-size", "5", "--output-dir",
                                            dir.filePath(QStringLiteral("out"))}
                                + files);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.lines();
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(lines[i].contains(files[i]), qPrintable(run.out));
        QCOMPARE(ffprobe.ended().last(), files[0]);
        QVERIFY(ffprobe.mostAtOnce() >= 2);
    }

    // The printed commands, run by GNU parallel two at a time, make what `quorvel convert`
    // makes of the same files with the same recipe.
    void commandsRunThroughParallelMakeWhatAConversionMakes()
    {
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        if (parallel.isEmpty())
            QFAIL("GNU parallel is not installed (scripts/install-deps installs it)");
        QTemporaryDir dir;
        MediaFixtures media(dir.filePath(QStringLiteral("in")));
        const QStringList clips{media.videoWithAudio(QStringLiteral("one.mov"), 1.0),
                                media.videoWithAudio(QStringLiteral("two's clip.mp4"), 1.5),
                                media.audioOnly(QStringLiteral("세 번째.m4a"), 1.0),
                                media.tiny(QStringLiteral("-four.mp4"), 2.0)};
        // A size target: the command carries a ceiling worked out from each input's length.
        const QStringList recipe{"--format", "mkv",           "--resolution", "160x120",    "--target-size",
                                 "1",        "--audio-codec", "opus",         "--channels", "1"};

        const QString printedDir = dir.filePath(QStringLiteral("printed"));
        const Run printed = quorvel(QStringList{"convert", "--print-commands", "--output-dir", printedDir} + recipe
                                    + clips);
        QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
        QCOMPARE(printed.lines().size(), clips.size());
        const QString commands = dir.filePath(QStringLiteral("commands.txt"));
        QFile file(commands);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(printed.out.toUtf8());
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path()); // parallel keeps its notes there
        env.insert(QStringLiteral("PARALLEL_SHELL"), QStringLiteral("/bin/sh"));
        const Run ran = runProgram(parallel, {"--will-cite", "-j2", "--halt", "never"}, dir.path(), env, commands);
        QVERIFY2(ran.exitCode == 0, qPrintable(ran.out + ran.err));

        const QString convertedDir = dir.filePath(QStringLiteral("converted"));
        const Run converted = quorvel(QStringList{"convert", "--output-dir", convertedDir} + recipe + clips);
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.out + converted.err));

        for (const QString &clip : clips) {
            const QString pattern = QFileInfo(clip).completeBaseName() + QStringLiteral("_converted_*.mkv");
            const QStringList mine = QDir(printedDir).entryList({pattern}, QDir::Files);
            const QStringList theirs = QDir(convertedDir).entryList({pattern}, QDir::Files);
            QCOMPARE(mine.size(), 1);
            QCOMPARE(theirs.size(), 1);
            const Probed fromCommand = probe(QDir(printedDir).filePath(mine.first()));
            const Probed fromConversion = probe(QDir(convertedDir).filePath(theirs.first()));
            QVERIFY(!fromCommand.streams.isEmpty());
            QCOMPARE(fromCommand.streams, fromConversion.streams);
            QVERIFY2(std::abs(fromCommand.seconds - fromConversion.seconds) < 0.01,
                     qPrintable(QStringLiteral("%1 s vs %2 s").arg(fromCommand.seconds).arg(fromConversion.seconds)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPrintCommands)
#include "tst_print_commands.moc"
