#include "base/platform/tool_search.h"
#include "base/support/fire_and_forget.h"
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "file_digest.h"
#include "media_fixtures.h"
#include "recording_ffprobe.h"
#include "services/edit_service.h"
#include "tool_environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Lets a QTest data column hold a TrimMode. It has to stand at global scope and ahead of the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TrimMode)

using namespace std::chrono_literals;
using TaskPtr = EditService::TaskPtr;

namespace {

// Dividing as a double keeps the fraction: 1,500,000 microseconds become 1.5, where a cast to
// whole seconds would give 1.
double seconds(std::chrono::microseconds time)
{
    return double(time.count()) / 1e6;
}

// Runs a tool to its end and returns standard output followed by standard error, because FFmpeg
// writes its log to the latter. A missing tool, a run over 60 seconds and a non-zero exit code all
// give an empty array, so a caller that needs to tell failure from silence must check for that.
QByteArray runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// Each stream's own duration in seconds, by codec type (the container's duration is only the
// longest of them, so it cannot show an audio track that is out of step with the picture).
QHash<QString, double> streamDurations(const QString &path)
{
    // The "-v error" setting keeps ffprobe's banner out of the text, which matters because runTool
    // appends standard error to the JSON.
    const QByteArray json = runTool(
        QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "json", path});
    QHash<QString, double> durations;
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw. The empty
    // output of a failed ffprobe run ends here too and yields an empty hash.
    const auto parsed = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("streams"))
        return durations;
    // The codec type is the key, so of two audio streams the later one would replace the earlier.
    // A stream without a duration is stored as 0.0, since an empty string does not convert.
    for (const auto &stream : parsed["streams"])
        durations.insert(QString::fromStdString(stream.value("codec_type", "")),
                         QString::fromStdString(stream.value("duration", "")).toDouble());
    return durations;
}

// A checksum of the compressed video packets: equal only when the stream was copied as it is.
QByteArray videoPacketHash(const QString &path)
{
    // Copying the packets avoids decoding, so the sum covers the compressed bytes. A failed run
    // gives an empty array, and two failures would compare equal; callers need to know that at
    // least one side is not empty.
    return runTool(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f", "md5", "-"});
}

// The brightest luma value in the leftmost 16 columns of the first frame.
int leftBandMaxLuma(const QString &path)
{
    // The log level is left at its default here because the metadata filter prints its value as an
    // ordinary log message, which "-v error" would hide. The null output discards the picture
    // itself.
    const QByteArray log = runTool(QStringLiteral("ffmpeg"),
                                   {"-hide_banner", "-i", path, "-vf",
                                    "crop=16:ih:0:0,signalstats,metadata=print:key=lavfi.signalstats.YMAX", "-frames:v",
                                    "1", "-f", "null", "-"});
    // A log line holding YMAX=16 gives 16. When no value was printed the result is -1, which lies
    // outside the luma range and so fails both the dark and the bright check in
    // resizeGivesTheExactSize.
    const auto match = QRegularExpression(QStringLiteral("YMAX=(\\d+)")).match(QString::fromUtf8(log));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A file whose name holds bytes that are not UTF-8, made through the system call because Qt
// cannot spell such a name; returns the name as Qt sees it (with a replacement character).
QString makeNonUtf8Name(const QString &folder, const QByteArray &latin1Name, const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Only the folder is encoded by Qt; the name is appended as raw bytes, so the invalid sequence
    // reaches the file system unchanged.
    const QByteArray path = QFile::encodeName(folder) + '/' + latin1Name;
    // O_EXCL makes the call fail when the name already exists, so an older file is not
    // overwritten; the caller then gets an empty string.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return {};
    const QByteArray bytes = in.readAll();
    // A partial write counts as a failure, because a truncated clip would make a later edit fail
    // for a reason other than its name.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return written ? QFile::decodeName(path) : QString();
}

// What FFmpeg prints before anything goes wrong: some 3,000 characters of banner, build
// configuration and stream listing, as stand-in script lines.
QString bannerScript()
{
    // Two kinds of line end meet here. The doubled backslash leaves a backslash and an n inside a
    // script line, while the join at the end puts real newlines between script lines.
    QStringList lines{"err:ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024 the FFmpeg developers\\n",
                      "err:  built with gcc 12 (Debian 12.2.0-14)\\n"};
    QString configuration = QStringLiteral("err:  configuration: --prefix=/usr");
    // The hundred options, numbered 0 to 99, add 1,490 characters: ten of 14 and ninety of 15.
    // This one line is therefore about half of the text that the error message must not repeat.
    for (int i = 0; i < 100; ++i)
        configuration += QStringLiteral(" --enable-lib%1").arg(i);
    lines << configuration + QStringLiteral("\\n");
    for (const char *library : {"libavutil", "libavcodec", "libavformat", "libavdevice", "libavfilter"})
        lines << QStringLiteral("err:  %1      57. 28.100 / 57. 28.100\\n").arg(QLatin1String(library));
    lines << "err:Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\\n"
          << "err:  Duration: 00:00:01.00, start: 0.000000, bitrate: 200 kb/s\\n"
          << "err:  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 320x240, 10 fps\\n"
          << "err:Stream mapping:\\n"
          << "err:  Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))\\n";
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. Members are destroyed in reverse order, so the temporary folder, declared
// first, outlives whatever works inside it.
class TestEditService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The value of APPDATA on entry, put back by cleanupTestCase.
    QByteArray m_savedAppData;
    // Makes the input clips under the media subfolder, so they go away with the temporary folder.
    std::unique_ptr<MediaFixtures> m_media;
    // The clip for edits that need room for a range or a speed change; the expected lengths in the
    // data tables are worked out from its 2.0 seconds.
    QString m_twoSeconds;
    QString m_quoted; // one second, with a single quote in its name; the usual input
    // Hash of the packets in m_quoted, taken before any edit ran. An output with the same hash was
    // copied, one with another hash was encoded again.
    QByteArray m_quotedPackets;
    // A file with a video's name but text inside, for an input that exists and still cannot be
    // edited.
    QString m_text;
    // Stays empty until grainy() is first called.
    QString m_grainy;
    // Declared before m_service, which is built on it, so that it is also destroyed after it.
    std::unique_ptr<FFmpegWrapper> m_ffmpeg;
    std::unique_ptr<EditService> m_service;

    // Only builds the path. The folder itself is made once in initTestCase, since FFmpeg does not
    // create missing folders for its output.
    QString out(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }
    // Has to agree with the APPDATA value set in initTestCase. If the two drift apart, the checks
    // for leftover files would look at a folder that does not exist and find it empty.
    QString tempFolder() const { return m_dir.filePath(QStringLiteral("appdata/QuorvelPro/temp")); }

    MediaInfo probe(const QString &path) const
    {
        // Each call builds its own runner and prober, so the result is read without going through
        // the service under test.
        ProcessManager runner;
        FFprobeWrapper prober(runner);
        return waitForTask(prober.probe(path));
    }

    // Takes the coroutine by value and moves it on, because a QCoro task can be moved but not
    // copied. An edit that fails still returns normally with succeeded unset; refused arguments
    // come out of the wait as an exception instead.
    static TaskPtr run(QCoro::Task<TaskPtr> edit) { return waitForTask(std::move(edit)); }

    // Eight seconds of 720p noise: re-encoding it takes long enough to cancel on the way.
    QString grainy()
    {
        // Made on first use and then kept, so a run limited to other tests does not pay for
        // encoding eight seconds of noise.
        if (m_grainy.isEmpty())
            m_grainy = m_media->grainy(QStringLiteral("grainy.mp4"), 8.0);
        return m_grainy;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The merge list goes to the application's temp folder; keep it inside this test.
        m_savedAppData = qgetenv("APPDATA");
        // Set before the wrapper and the service are built, so neither can pick up the user's own
        // folder.
        qputenv("APPDATA", m_dir.filePath(QStringLiteral("appdata")).toUtf8());
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_twoSeconds = m_media->videoWithAudio(QStringLiteral("two.mp4"), 2.0);
        m_quoted = m_media->videoWithAudio(QStringLiteral("it's.mp4"), 1.0);
        m_quotedPackets = videoPacketHash(m_quoted);
        m_text = m_media->textAsMp4();
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        m_ffmpeg = std::make_unique<FFmpegWrapper>();
        m_service = std::make_unique<EditService>(*m_ffmpeg);
    }

    void cleanupTestCase()
    {
        // The service goes first because it was built on the wrapper.
        m_service.reset();
        m_ffmpeg.reset();
        qputenv("APPDATA", m_savedAppData);
    }

    void init() { PlatformPaths::clearToolCache(); }

    // Qt Test calls a function with this suffix first and then runs the test of the same name once
    // for each row added here.
    void trimKeepsTheRange_data()
    {
        // The name and type of a column must match the QFETCH in the test; a mismatch is found
        // only when the test runs, not when it compiles.
        QTest::addColumn<TrimMode>("mode");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        // The fixture has one key frame, at 0: a stream copy can cut cleanly only from there.
        QTest::newRow("lossless from the start") << TrimMode::lossless << qint64(0) << qint64(1200);
        // Keeps 1500 - 500 = 1000 ms, starting between key frames, so the picture has to be
        // encoded again.
        QTest::newRow("precise from the middle") << TrimMode::precise << qint64(500) << qint64(1500);
    }

    void trimKeepsTheRange()
    {
        QFETCH(TrimMode, mode);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        // The row's tag is part of the name, which gives each row its own file and also puts
        // spaces into the output path.
        const QString output = out(QStringLiteral("trim_%1.mp4").arg(QTest::currentDataTag()));
        const TaskPtr task = run(m_service->trim(m_twoSeconds, output, std::chrono::milliseconds(startMs),
                                                 std::chrono::milliseconds(endMs), mode));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QCOMPARE(task->error, std::nullopt);
        QCOMPARE(task->outputPath, output);
        const MediaInfo info = probe(output);
        // For the lossless row the expected length is (1200 - 0) / 1000 = 1.2 seconds. At 10
        // frames a second the tolerance of 0.15 is one and a half frames.
        QVERIFY2(std::abs(seconds(info.duration) - (endMs - startMs) / 1000.0) < 0.15,
                 qPrintable(QString::number(seconds(info.duration))));
        QVERIFY(info.video && info.hasAudio());
    }

    void mergeJoinsTheFilesAndRemovesItsList_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<double>("expectedSeconds");
        // The clips last 2.0 and 1.0 seconds, hence 3.0. A single quote has a meaning of its own
        // in FFmpeg's concat list, so a name holding one shows whether it was escaped.
        QTest::newRow("absolute, one with a quote") << QStringList{m_twoSeconds, m_quoted} << 3.0;
        // FFmpeg reads names in the list relative to the list's own folder, not ours.
        QTest::newRow("relative to the working folder") << QStringList{"media/it's.mp4", "media/two.mp4"} << 3.0;
    }

    void mergeJoinsTheFilesAndRemovesItsList()
    {
        QFETCH(QStringList, inputs);
        QFETCH(double, expectedSeconds);
        const QString savedCwd = QDir::currentPath();
        // The working folder belongs to the whole process. The relative row needs it to be the
        // folder above media while the merge runs.
        QDir::setCurrent(m_dir.path());
        const QString output = out(QStringLiteral("merge_%1.mp4").arg(QTest::currentDataTag()));
        DebugLogCapture log;
        const TaskPtr task = run(m_service->merge(inputs, output));
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave later tests in the wrong folder.
        QDir::setCurrent(savedCwd);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QVERIFY2(std::abs(seconds(probe(output).duration) - expectedSeconds) < 0.2,
                 qPrintable(QString::number(seconds(probe(output).duration))));

        // The list is named after the task's id, which is known only once the task has come back.
        // By then the file should be gone, so the logged command line has to show that this path
        // was really used.
        const QString listFile = QDir(tempFolder()).filePath(task->id + QStringLiteral("_concat.txt"));
        const QStringList runs = log.linesStartingWith(QStringLiteral("[EditService] ffmpeg "));
        QCOMPARE(runs.size(), 1);
        // The space on each side makes the match cover the whole argument and not just the start
        // of a longer path.
        QVERIFY2(runs.first().contains(QStringLiteral(" -i ") + listFile + QLatin1Char(' ')), qPrintable(runs.first()));
        QVERIFY(!QFile::exists(listFile));
        // Checks the whole folder, not just this list, so temporary files under any other name are
        // noticed too.
        QCOMPARE(QDir(tempFolder()).entryList(QDir::Files), QStringList());
    }

    void speedChangesBothStreams_data()
    {
        // The expected length is the input's length divided by the speed: 2.0 / 2.0 = 1.0, 2.0 /
        // 4.0 = 0.5 and 1.0 / 0.25 = 4.0. The slowest row takes the one-second clip, which keeps
        // its output at four seconds instead of eight.
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("oneSecond");
        QTest::addColumn<double>("expectedSeconds");
        QTest::newRow("2.0 halves") << 2.0 << false << 1.0;
        QTest::newRow("4.0, the fastest") << 4.0 << false << 0.5;
        QTest::newRow("0.25, the slowest") << 0.25 << true << 4.0;
    }

    void speedChangesBothStreams()
    {
        QFETCH(double, speed);
        QFETCH(bool, oneSecond);
        QFETCH(double, expectedSeconds);
        const QString output = out(QStringLiteral("speed_%1.mp4").arg(speed));
        const TaskPtr task = run(m_service->changeSpeed(oneSecond ? m_quoted : m_twoSeconds, output, speed));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QVERIFY(probe(output).hasAudio());
        const auto durations = streamDurations(output);
        const double video = durations.value(QStringLiteral("video"));
        const double audio = durations.value(QStringLiteral("audio"));
        // The output keeps the fixture's 10 frames a second, so FFmpeg may keep a frame or two
        // more or fewer than the exact length; the audio has no such steps.
        const QString lengths = QStringLiteral("audio %1, video %2").arg(audio).arg(video);
        // At an expected 1.0 second the video may be off by less than 0.05 + 0.21 = 0.26. A stream
        // that is missing counts as 0.0 and fails, as even the shortest row expects 0.5 with a
        // margin of 0.235.
        QVERIFY2(std::abs(video - expectedSeconds) < 0.05 * expectedSeconds + 0.21, qPrintable(lengths));
        // Tighter than for the video: at an expected 0.5 seconds less than 0.025 + 0.05 = 0.075 is
        // allowed.
        QVERIFY2(std::abs(audio - expectedSeconds) < 0.05 * expectedSeconds + 0.05, qPrintable(lengths));
        // Needed on top of the two checks before it. At four seconds the video could run 0.4 long
        // and the audio 0.2 short and both would pass, though they would end 0.6 seconds apart.
        QVERIFY2(std::abs(audio - video) < 0.25, qPrintable(lengths));
    }

    void resizeGivesTheExactSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("keepAspect");
        // 320x240 into 640x360 keeping 4:3 gives a 480x360 picture between 80-pixel black bars.
        QTest::newRow("fit and pad") << 640 << 360 << true;
        // The target is narrower than it is high while the source is 4:3, so the picture must be
        // distorted to fill it and no bars may appear.
        QTest::newRow("stretch") << 160 << 200 << false;
    }

    void resizeGivesTheExactSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, keepAspect);
        const QString output = out(QStringLiteral("resize_%1.mp4").arg(QTest::currentDataTag()));
        const TaskPtr task = run(m_service->resize(m_quoted, output, width, height, keepAspect));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        const MediaInfo info = probe(output);
        QVERIFY(info.video);
        QCOMPARE(info.video->width, width);
        QCOMPARE(info.video->height, height);
        QVERIFY(info.hasAudio());
        // The band is 16 columns wide and the bar 80, so only bar pixels are measured when the
        // aspect is kept. Black is luma 16 in limited-range video; the bound of 20 leaves a little
        // room for encoding error.
        const int edge = leftBandMaxLuma(output);
        if (keepAspect)
            QVERIFY2(edge >= 0 && edge <= 20, qPrintable(QString::number(edge))); // black bar
        else
            QVERIFY2(edge > 60, qPrintable(QString::number(edge))); // picture up to the edge
    }

    void rotateAndFlip_data()
    {
        QTest::addColumn<QString>("operation");
        // Holds either enum as an int, so one table can serve both operations; the test casts it
        // back according to the operation column.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("copied");
        QTest::newRow("rotate cw90 swaps the sides") << "rotate" << int(RotateAngle::cw90) << 240 << 320 << false;
        // A rotation by nothing leaves the picture as it is, so the packets are expected to come
        // through unchanged.
        QTest::newRow("rotate none copies") << "rotate" << int(RotateAngle::none) << 320 << 240 << true;
        // A flip keeps the size at 320x240, so the size alone could not tell it from a copy; the
        // packet hash does.
        QTest::newRow("flip horizontal") << "flip" << int(FlipDirection::horizontal) << 320 << 240 << false;
    }

    void rotateAndFlip()
    {
        QFETCH(QString, operation);
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, copied);
        const QString output = out(QStringLiteral("%1_%2.mp4").arg(operation).arg(value));
        const TaskPtr task = run(operation == QLatin1String("rotate")
                                     ? m_service->rotate(m_quoted, output, RotateAngle(value))
                                     : m_service->flip(m_quoted, output, FlipDirection(value)));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        const MediaInfo info = probe(output);
        QVERIFY(info.video);
        QCOMPARE(info.video->width, width);
        QCOMPARE(info.video->height, height);
        QVERIFY(info.hasAudio());
        // An empty reference would mean the hash could not be taken, and a second failure on the
        // output would then look like a copy.
        QVERIFY(!m_quotedPackets.isEmpty());
        // Compares the outcome with the column, so it works both ways: the row marked as copied
        // must match and the others must differ.
        QCOMPARE(videoPacketHash(output) == m_quotedPackets, copied);
    }

    void argumentErrorsReachTheCaller_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("message");
        const QString tooFew = QStringLiteral("At least 2 files required for merge");
        const QString outOfRange = QStringLiteral("Speed must be between 0.25 and 4.0");
        QTest::newRow("merge of one file") << "merge" << QStringList{m_twoSeconds} << 0.0 << tooFew;
        QTest::newRow("merge of nothing") << "merge" << QStringList{} << 0.0 << tooFew;
        // The file with the line break is never created. The message expected here is about the
        // name, so the name must be checked before the file is looked for.
        QTest::newRow("merge of a name with a line break")
            << "merge" << QStringList{m_twoSeconds, m_dir.filePath("a\nb.mp4")} << 0.0
            << "A file name with a line break cannot be merged: " + m_dir.filePath("a\nb.mp4");
        // This and the next row lie just outside the limits, while speedChangesBothStreams shows
        // that 4.0 and 0.25 themselves are accepted.
        QTest::newRow("speed 4.01") << "speed" << QStringList{m_twoSeconds} << 4.01 << outOfRange;
        QTest::newRow("speed 0.24") << "speed" << QStringList{m_twoSeconds} << 0.24 << outOfRange;
        // A comparison with NaN is false, so a check written as "below 0.25 or above 4.0" would
        // let it through. The range has to be tested in a form that NaN fails.
        QTest::newRow("speed NaN") << "speed" << QStringList{m_twoSeconds} << std::numeric_limits<double>::quiet_NaN()
                                   << outOfRange;
    }

    void argumentErrorsReachTheCaller()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, inputs);
        QFETCH(double, speed);
        QFETCH(QString, message);
        const QString output = out(QStringLiteral("refused.mp4"));
        // Counted before the call, because the service is shared and already holds the tasks of
        // earlier tests.
        const qsizetype tasksBefore = m_service->tasks().size();
        int updates = 0;
        const auto connection = connect(m_service.get(), &EditService::taskUpdated, this, [&updates] { ++updates; });
        // The refusal comes with the returned task: a caller that starts an edit and awaits it
        // later must not have to guard the call as well.
        std::optional<QCoro::Task<TaskPtr>> pending;
        // Making the coroutine and awaiting it are kept in separate try blocks, so that an
        // exception from the call itself is not mistaken for one delivered through the task. The
        // optional carries the coroutine from one to the other.
        try {
            pending.emplace(operation == QLatin1String("merge")
                                ? m_service->merge(inputs, output)
                                : m_service->changeSpeed(inputs.first(), output, speed));
        } catch (const std::exception &escaped) {
            // QFAIL returns from the function. The lambda refers to a local counter, so the
            // connection must be gone before that.
            disconnect(connection);
            QFAIL(qPrintable(QStringLiteral("thrown by the call itself: ") + exceptionText(escaped)));
        }
        std::optional<QString> thrown;
        try {
            // Awaiting rethrows what the coroutine threw. Only the service's own exception type is
            // caught; if nothing is thrown, the optional stays empty and the comparison with the
            // message fails.
            waitForTask(std::move(*pending));
        } catch (const EditServiceException &error) {
            thrown = error.message();
        }
        disconnect(connection);
        QCOMPARE(thrown, std::optional<QString>(message));
        // A refused call leaves no trace: no new entry in the task list, no signal and no file.
        // The refusal therefore has to come before the task is registered or announced.
        QCOMPARE(m_service->tasks().size(), tasksBefore);
        QCOMPARE(updates, 0);
        QVERIFY(!QFile::exists(output));
    }

    void failedEditsAreReportedAndLeaveNoOutput_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        const QString missing = m_dir.filePath(QStringLiteral("media/missing.mp4"));
        // An empty expected error means that any text will do, as long as there is one; the test
        // then skips the exact comparison.
        QTest::newRow("trim of a text file") << "trim" << m_text << QString();
        const QString notFound = QStringLiteral("파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요.\n");
        // The expected text has two parts: a sentence for the user that ends in a line break, then
        // the detail with the path.
        QTest::newRow("trim of a missing file") << "trim" << missing << notFound + "Input file not found: " + missing;
        QTest::newRow("merge with a missing file")
            << "merge" << missing << notFound + "Input file not found: " + missing;
        // libx264 refuses odd sizes after FFmpeg has already created the output file.
        QTest::newRow("odd size refused by the encoder") << "resize" << m_twoSeconds << QString();
        // The file is there, but Qt cannot name it: saying "not found" would send the user
        // looking for a file that exists.
        const QString latin1Name = makeNonUtf8Name(m_media->folder(), "caf\xe9.mp4", m_quoted);
        // The expected message holds the name as Qt decodes it, with the replacement character,
        // since the raw bytes cannot be put into a QString.
        QTest::newRow("name that is not UTF-8")
            << "trim" << latin1Name
            << QStringLiteral("파일 이름을 읽을 수 없습니다(UTF-8이 아닌 이름). 파일 이름을 바꾼 뒤 다시 시도하세요.\n")
                + "The file name is not valid UTF-8: " + latin1Name;
    }

    void failedEditsAreReportedAndLeaveNoOutput()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        QFETCH(QString, error);
        // The trim rows share one output name. That works because each row must end without such a
        // file, which is checked below.
        const QString output = out(QStringLiteral("failed_%1.mp4").arg(operation));
        TaskPtr task;
        // The range, the second file and the odd size are fixed here, so a row needs to name only
        // the operation and the input.
        if (operation == QLatin1String("trim"))
            task = run(m_service->trim(input, output, 0s, 1s, TrimMode::precise));
        else if (operation == QLatin1String("merge"))
            task = run(m_service->merge({m_quoted, input}, output));
        else
            task = run(m_service->resize(input, output, 321, 241, false));
        // Finished means only that the edit has ended; whether it worked is a separate flag, and a
        // failed edit must set the first without the second.
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        QVERIFY(task->error && !task->error->trimmed().isEmpty());
        if (!error.isEmpty())
            QCOMPARE(*task->error, error);
        QVERIFY(!QFile::exists(output));
        // Matters most for the merge row, whose list file must go on failure as well as on
        // success.
        QCOMPARE(QDir(tempFolder()).entryList(QDir::Files), QStringList());
    }

    void failureNeverRemovesAFileThatWasThere_data()
    {
        QTest::addColumn<bool>("outputIsInput");
        QTest::newRow("existing output, encoder fails") << false;
        QTest::newRow("output is the input") << true;
    }

    void failureNeverRemovesAFileThatWasThere()
    {
        QFETCH(bool, outputIsInput);
        // A file of its own where the edit could overwrite its input.
        const QString input = outputIsInput ? m_media->videoWithAudio(QStringLiteral("precious.mp4"), 1.0) : m_quoted;
        // Unless changed below, the output is the input itself, which is the case where FFmpeg
        // could destroy the only copy.
        QString output = input;
        if (!outputIsInput) {
            output = out(QStringLiteral("existing.mp4"));
            // The file object is local to this block, so the text is flushed and the handle closed
            // before the edit starts.
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("already here");
        }
        const QByteArray inputBefore = fileDigest(input);
        // The flip is valid apart from its output path, so that path is the only reason to refuse
        // it. The resize gets as far as the encoder, which rejects 321x241.
        const TaskPtr task = run(outputIsInput ? m_service->flip(input, output, FlipDirection::vertical)
                                               : m_service->resize(input, output, 321, 241, false));
        QVERIFY(!task->succeeded);
        QVERIFY(task->error);
        // Cleaning up after a failure may remove only what the edit itself created, so a file that
        // was there at the start must survive.
        QVERIFY(QFile::exists(output));
        QCOMPARE(fileDigest(input), inputBefore);
        if (outputIsInput)
            QCOMPARE(*task->error, QStringLiteral("결과 파일이 원본 파일과 같습니다. 다른 이름이나 위치를 고르세요."));
    }

    void missingFFmpegFailsTheTask()
    {
        const QString output = out(QStringLiteral("no_ffmpeg.mp4"));
        TaskPtr task;
        {
            // The tools are missing only inside this block. Input and range are fine, so nothing
            // but the missing FFmpeg can make the edit fail.
            NoTools noTools;
            task = run(m_service->trim(m_twoSeconds, output, 0s, 1s, TrimMode::lossless));
        }
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        QCOMPARE(task->error,
                 std::optional<QString>(QStringLiteral("FFmpeg를 찾을 수 없습니다. 설정에서 FFmpeg를 설치하세요.")));
        QVERIFY(!QFile::exists(output));
    }

    void outputThatIsNotUtf8DoesNotFailTheEdit()
    {
        // FFmpeg echoes the input's tags as they are: here a title in Latin-1.
        const QString metadata = m_dir.filePath(QStringLiteral("latin1.ffmeta"));
        QFile file(metadata);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The byte 0xE9 is an e with an acute accent in Latin-1. Followed by a line break it is
        // not valid UTF-8, so FFmpeg's log for this input cannot be decoded cleanly.
        file.write(";FFMETADATA1\ntitle=caf\xe9\n");
        // Closed by hand because FFmpeg reads the file while this object is still in scope;
        // buffered text might otherwise not be on disk yet.
        file.close();
        const QString input = m_dir.filePath(QStringLiteral("media/latin1_title.mkv"));
        // Streams come from the first input and tags from the second, and both streams are copied,
        // so only the title differs from the usual clip.
        runTool(QStringLiteral("ffmpeg"),
                {"-y", "-v", "error", "-i", m_quoted, "-i", metadata, "-map", "0", "-map_metadata", "1", "-c", "copy",
                 input});
        // The result of runTool is not looked at, so this check catches a failure to build the
        // input.
        QVERIFY(QFile::exists(input));

        const QString output = out(QStringLiteral("latin1_rotated.mkv"));
        const TaskPtr task = run(m_service->rotate(input, output, RotateAngle::cw90));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QCOMPARE(task->outputPath, output);
        const MediaInfo info = probe(output);
        QVERIFY(info.video);
        QCOMPARE(info.video->width, 240);
    }

    void failureTextIsTheCauseNotTheBanner_data()
    {
        QTest::addColumn<QString>("lastWords");
        QTest::addColumn<QString>("error");
        // The pointer value in FFmpeg's prefix changes from run to run and tells the user nothing.
        // The expected text keeps "[mp4]" and drops the rest of the bracket.
        QTest::newRow("no known phrase: the generic text and FFmpeg's last words")
            << "err:[mp4 @ 0x55d0c0ffee00] frobnicator out of spoons\\n"
            << QStringLiteral("FFmpeg가 작업을 마치지 못했습니다. 아래 FFmpeg의 설명을 확인하세요.\n")
                + "Edit failed\n[mp4] frobnicator out of spoons";
        // The path before the phrase is dropped from the detail, and the explanation above it
        // replaces the generic sentence.
        QTest::newRow("a known phrase, explained above it")
            << "err:/out/x.mp4: Permission denied\\n"
            << "파일에 접근할 권한이 없습니다. 쓸 수 있는 출력 폴더를 고르거나, 파일과 폴더의 권한을 "
               "확인하세요.\nPermission denied";
        // Only the banner is printed here. The detail ends at "Edit failed", so no banner line may
        // be offered as the cause.
        QTest::newRow("nothing said at all")
            << QString()
            << QStringLiteral("FFmpeg가 작업을 마치지 못했습니다. 아래 FFmpeg의 설명을 확인하세요.\n") + "Edit failed";
    }

    void failureTextIsTheCauseNotTheBanner()
    {
        QFETCH(QString, lastWords);
        QFETCH(QString, error);
        const QString output = out(QStringLiteral("banner.mp4"));
        TaskPtr task;
        {
            FakeFFmpeg ffmpeg(bannerScript() + QLatin1Char('\n') + lastWords + QStringLiteral("\nexit:1"));
            task = run(m_service->rotate(m_quoted, output, RotateAngle::cw90));
        }
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        QCOMPARE(task->error, std::optional<QString>(error));
        QVERIFY(!QFile::exists(output));
    }

    void editsAskingForOneNameKeepApart_data()
    {
        // Each entry: "good" (an edit that works), "bad" (one the encoder refuses after FFmpeg
        // has opened its output) or "user" (a file of the user's, there before the edits).
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("name");
        QTest::newRow("two good edits at once") << QStringList{"good", "good"} << "twice.mp4";
        // Both orders are tried, so the failing edit is once the second to ask for the name and
        // once the first. Either way its clean-up must not touch the other's file.
        QTest::newRow("a good and a failing edit at once") << QStringList{"good", "bad"} << "good_bad.mp4";
        QTest::newRow("a failing and a good edit at once") << QStringList{"bad", "good"} << "bad_good.mp4";
        QTest::newRow("a file that is already there") << QStringList{"user", "good"} << "taken.mp4";
    }

    void editsAskingForOneNameKeepApart()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, name);
        const QString wanted = out(name);
        QByteArray userBytes;
        // A std::vector because the coroutines can only be moved. The loop below starts each edit
        // without awaiting it, so the edits are under way together when they compete for the name.
        std::vector<std::pair<QString, QCoro::Task<TaskPtr>>> edits;
        for (const QString &entry : entries) {
            if (entry == QLatin1String("user")) {
                QFile file(wanted);
                // NewOnly fails if the file exists, so a leftover from another test shows up here
                // and is not silently overwritten.
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
                userBytes = "the user's own file";
                file.write(userBytes);
            } else if (entry == QLatin1String("good")) {
                edits.emplace_back(entry, m_service->rotate(m_quoted, wanted, RotateAngle::cw90));
            } else {
                edits.emplace_back(entry, m_service->resize(m_quoted, wanted, 321, 241, false));
            }
        }
        QStringList outputs;
        // A file of the user's adds no entry to this list, so outputs lines up with edits and not
        // with the row's entries.
        for (auto &[entry, edit] : edits) {
            const TaskPtr task = run(std::move(edit));
            QVERIFY(task->finished);
            // Failed edits count too: each one must have been given a path of its own, even if its
            // file is gone by now.
            QVERIFY2(!outputs.contains(task->outputPath), qPrintable(task->outputPath));
            outputs << task->outputPath;
            if (entry == QLatin1String("bad")) {
                QVERIFY(!task->succeeded);
                continue;
            }
            QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
            // To avoid a clash the service may change the name but not the folder the user chose.
            QCOMPARE(QFileInfo(task->outputPath).absolutePath(), QFileInfo(wanted).absolutePath());
        }
        // Checked once every edit has ended: a failing edit must not take another's file.
        for (qsizetype i = 0; i < qsizetype(edits.size()); ++i) {
            if (edits[size_t(i)].first == QLatin1String("bad")) {
                QVERIFY(!QFile::exists(outputs[i]));
                continue;
            }
            const MediaInfo info = probe(outputs[i]);
            QVERIFY(info.video);
            // The 320x240 clip turned by 90 degrees is 240 wide. The failing edit asks for 321, so
            // this also shows whose picture the file holds.
            QCOMPARE(info.video->width, 240);
        }
        // Filled only in the row with a file of the user's; that file must still hold the same
        // bytes after the edit.
        if (!userBytes.isEmpty()) {
            QFile file(wanted);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), userBytes);
        }
    }

    void progressRisesToTheEnd_data()
    {
        QTest::addColumn<QString>("operation");
        // The output's length is what FFmpeg counts: the trimmed range, the sum of the merged
        // files, the input's length divided by the speed.
        QTest::newRow("trim") << "trim";
        QTest::newRow("merge") << "merge";
        // Shows the choice of length best. The output lasts 2.0 / 2.0 = 1.0 second; measured
        // against the input's 2.0 seconds, the last report would stop near 0.5 and miss the 0.85
        // asked for below.
        QTest::newRow("speed 2.0") << "speed";
        QTest::newRow("resize") << "resize";
    }

    void progressRisesToTheEnd()
    {
        QFETCH(QString, operation);
        const QString output = out(QStringLiteral("progress_%1.mp4").arg(operation));
        QList<double> seen;
        const auto connection = connect(m_service.get(), &EditService::taskProgressed, this,
                                        [&seen](const std::shared_ptr<EditTask> &task) {
                                            // Inside a lambda a failing QVERIFY leaves only the
                                            // lambda. It still marks the test as failed, and it
                                            // keeps the next line from reading an empty optional.
                                            QVERIFY(task->progress);
                                            seen << *task->progress;
                                        });
        TaskPtr task;
        if (operation == QLatin1String("trim"))
            task = run(m_service->trim(m_twoSeconds, output, 500ms, 1500ms, TrimMode::precise));
        else if (operation == QLatin1String("merge"))
            task = run(m_service->merge({m_twoSeconds, m_quoted}, output));
        else if (operation == QLatin1String("speed"))
            task = run(m_service->changeSpeed(m_twoSeconds, output, 2.0));
        else
            task = run(m_service->resize(m_twoSeconds, output, 160, 120, true));
        // Comes before the checks, since the lambda writes to a local list that is gone once a
        // failing check returns.
        disconnect(connection);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        // Read from the task itself, so a finished edit must stand at exactly 1.0 whatever
        // FFmpeg's last report came to.
        QCOMPARE(task->progress, std::optional<double>(1.0));
        QVERIFY(!seen.isEmpty());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QVERIFY2(seen[i] >= 0.0 && seen[i] <= 1.0, qPrintable(QString::number(seen[i])));
            // Equal neighbours are allowed; only a step back is an error.
            QVERIFY(i == 0 || seen[i] >= seen[i - 1]);
        }
        // FFmpeg's last report is the whole output: near 1 when the length it is measured
        // against is right.
        QVERIFY2(seen.last() > 0.85, qPrintable(QString::number(seen.last())));
    }

    void progressIsAbsentWithoutALength()
    {
        // No ffprobe beside the stand-in, and a file never probed before (answers are kept by
        // path), so the input's length stays unknown.
        const QString output = out(QStringLiteral("no_length.mp4"));
        // A copy under a new name, because the shared clip has been probed by earlier edits and
        // its length could be remembered.
        const QString input = out(QStringLiteral("never_probed.mp4"));
        QVERIFY(QFile::copy(m_quoted, input));
        TaskPtr task;
        {
            FakeFFmpeg ffmpeg(QStringLiteral("out:out_time_us=500000\\nprogress=continue\\n\nexit:1"));
            QFile::remove(ffmpeg.file(QStringLiteral("ffprobe")));
            task = run(m_service->rotate(input, output, RotateAngle::cw90));
        }
        QVERIFY(!task->succeeded);
        QCOMPARE(task->progress, std::nullopt);
    }

    void cancelStopsTheEditAndRemovesItsOutput_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while FFmpeg writes") << "running";
        QTest::newRow("before FFmpeg starts") << "at once";
        // FFmpeg first finishes its file; asked again, it is stopped at once.
        QTest::newRow("asked twice, FFmpeg ignoring the first") << "twice";
    }

    void cancelStopsTheEditAndRemovesItsOutput()
    {
        QFETCH(QString, when);
        // "running" and "at once" both have seven characters, so those rows ask for the same name,
        // cancelled_7.mp4. It is free again because the first of them must remove its output.
        const QString output = out(QStringLiteral("cancelled_%1.mp4").arg(when.size()));
        std::unique_ptr<FakeFFmpeg> stubborn;
        if (when == QLatin1String("twice")) {
            // Ignores the polite request to stop and would run for a minute, so only being killed
            // can end it in time.
            stubborn = std::make_unique<FakeFFmpeg>(QStringLiteral("ignoreterm\nsleep:60000\nexit:0"));
            // Longer than the test would wait: only the second request can end the run.
            m_service->processManager().setKillGracePeriod(60s);
        }
        // Only the first row needs an edit that is still busy when the cancel arrives; the others
        // never get to real encoding work.
        const QString input = when == QLatin1String("running") ? grainy() : m_quoted;
        TaskPtr started;
        bool writing = false;
        // Keeps the first task announced. The id is needed to cancel, and the edit itself returns
        // its task only when it has ended.
        const auto announced = connect(m_service.get(), &EditService::taskUpdated, this,
                                       [&started](const std::shared_ptr<EditTask> &task) {
                                           if (!started)
                                               started = task;
                                       });
        // Once set, the flag stays set, so a later report cannot clear it before the wait below
        // looks at it.
        const auto progressed = connect(
            m_service.get(), &EditService::taskProgressed, this,
            [&writing](const std::shared_ptr<EditTask> &task) { writing = writing || task->progress.value_or(0) > 0; });
        QElapsedTimer clock;
        clock.start();
        auto edit = m_service->resize(input, output, 1920, 1080, true);
        disconnect(announced);
        QVERIFY(started); // announced before the call returned
        const QString id = started->id;
        if (when == QLatin1String("running")) {
            // The wait runs the event loop, without which neither FFmpeg's output nor the progress
            // signal would be handled.
            QTRY_VERIFY_WITH_TIMEOUT(writing, 30000);
            // Makes sure there is a half-written file, so the check that it is gone at the end
            // means something.
            QVERIFY(QFileInfo(started->outputPath).size() > 0);
        } else if (when == QLatin1String("twice")) {
            // The process must exist before the first request, or that request would cancel an
            // edit that has not started, which is another row's case.
            QTRY_VERIFY_WITH_TIMEOUT(m_service->processManager().getProcess(id), 10000);
            QTest::qWait(200); // the stand-in has set up its signal handling
        }
        // The first request is not awaited: its grace period runs on while the edit ends.
        fireAndForget(m_service->cancel(id), "test");
        if (when == QLatin1String("twice"))
            fireAndForget(m_service->cancel(id), "test");
        const TaskPtr task = run(std::move(edit));
        disconnect(progressed);
        // The service is shared, so the long grace period must not stay behind for later tests.
        m_service->processManager().setKillGracePeriod(ProcessManager::kDefaultKillGrace);
        stubborn.reset();

        QCOMPARE(task->id, id);
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        QCOMPARE(task->error, std::optional<QString>(QStringLiteral("Cancelled")));
        QVERIFY2(!QFile::exists(task->outputPath), qPrintable(task->outputPath));
        QVERIFY2(clock.elapsed() < 40000, "ended well before the kill grace period of the first request");
        // The runner may have dropped its entry or still keep it; if it is kept, it must not be
        // marked as running.
        if (const auto process = m_service->processManager().getProcess(id))
            QVERIFY(process->state != ProcessState::running);
        QVERIFY(!waitForTask(m_service->cancel(id))); // an ended edit is not cancelled again
    }

    void teardownStopsTheEditAndRemovesItsOutput()
    {
        // The service goes away with the application while FFmpeg writes: FFmpeg goes with
        // its runner, and the half-written file with the edit.
        auto ffmpeg = std::make_unique<FFmpegWrapper>();
        // A service of its own, as this test destroys it half way and the shared one is needed
        // later. The wrapper is declared first and so outlives it.
        auto service = std::make_unique<EditService>(*ffmpeg);
        bool writing = false;
        connect(service.get(), &EditService::taskProgressed, this,
                [&writing](const std::shared_ptr<EditTask> &task) { writing = task->progress.value_or(0) > 0; });
        auto edit = service->resize(grainy(), out(QStringLiteral("teardown.mp4")), 1920, 1080, true);
        QTRY_VERIFY_WITH_TIMEOUT(writing, 30000);
        // The coroutine is still held by this test while its service is destroyed. It must
        // nevertheless run to its end and return a finished task, or the wait that follows would
        // not come back.
        service.reset();
        const TaskPtr task = run(std::move(edit));
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        QCOMPARE(task->error, std::optional<QString>(QStringLiteral("Cancelled")));
        QVERIFY2(!QFile::exists(task->outputPath), qPrintable(task->outputPath));
    }

    // Edits that cannot give what was asked are refused before FFmpeg starts, with a reason a
    // person reads, and leave nothing behind.
    void editsThatCannotFitAreRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("reason");
        // The range asked for starts at 30 seconds and the clip lasts 2.0, so nothing of it lies
        // inside the file.
        QTest::newRow("trim past the end")
            << "trim"
            << "시작 시간이 파일 길이(2.0초)를 넘습니다. 파일 길이 안에서 구간을 고르세요.";
        QTest::newRow("rotate sound only") << "rotate"
                                           << "오디오만 있는 파일은 회전할 수 없습니다. 영상이 있는 파일을 고르세요.";
        QTest::newRow("flip sound only") << "flip"
                                         << "오디오만 있는 파일은 뒤집을 수 없습니다. 영상이 있는 파일을 고르세요.";
        QTest::newRow("resize sound only")
            << "resize"
            << "오디오만 있는 파일은 해상도를 바꿀 수 없습니다. 영상이 있는 파일을 고르세요.";
        // The height of 1080 is within the limits, so the width alone causes the refusal; the
        // message repeats both numbers as given.
        QTest::newRow("resize to a negative width")
            << "resize negative"
            << "너비와 높이는 2에서 16384 사이의 픽셀 수여야 합니다 (지금 -640×1080).";
        // Shared by two rows because encoding again does not help here: one of the files has no
        // picture at all.
        const QString kinds = QStringLiteral("영상이 있는 파일과 오디오만 있는 파일은 함께 병합할 수 없습니다. "
                                             "같은 종류의 파일끼리 병합하세요.");
        QTest::newRow("merge video with sound") << "merge" << kinds;
        QTest::newRow("re-encoded merge of video with sound") << "merge again" << kinds;
        // Names each property that differs together with the values found, and points to the other
        // merge mode. reencodedMergeJoinsUnlikeFiles joins the same two clips that way.
        QTest::newRow("merge of unlike videos")
            << "merge unlike"
            << "파일마다 형식이 달라 그대로 이어 붙일 수 없습니다: 해상도(320x240, 640x360), 프레임 레이트(10fps, "
               "30fps), 샘플레이트(44100Hz, 48000Hz), 채널 수(1, 2). 다시 인코딩하여 병합하세요.";
    }
    void editsThatCannotFitAreRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, reason);
        const QString sound = m_media->audioOnly(QStringLiteral("sound.m4a"), 1.0);
        const QString wide = m_media->sizedClip(QStringLiteral("wide.mp4"), 1.5, QStringLiteral("640x360"), 30);
        const QString output = out(QStringLiteral("refused_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        // A stand-in that would leave a record of any run: FFmpeg must not start at all.
        FakeTool ffmpeg(QStringLiteral("argsfile:%1\nexit:0").arg(out(QStringLiteral("ran"))));
        TaskPtr task;
        if (operation == QLatin1String("trim"))
            task = run(m_service->trim(m_twoSeconds, output, 30s, 40s, TrimMode::precise));
        else if (operation == QLatin1String("rotate"))
            task = run(m_service->rotate(sound, output, RotateAngle::cw90));
        else if (operation == QLatin1String("flip"))
            task = run(m_service->flip(sound, output, FlipDirection::horizontal));
        else if (operation == QLatin1String("resize"))
            task = run(m_service->resize(sound, output, 640, 360, true));
        else if (operation == QLatin1String("resize negative"))
            task = run(m_service->resize(wide, output, -640, 1080, false));
        else if (operation == QLatin1String("merge"))
            task = run(m_service->merge({m_quoted, sound}, output));
        else if (operation == QLatin1String("merge again"))
            task = run(m_service->merge({m_quoted, sound}, output, MergeMode::reencode));
        else
            task = run(m_service->merge({m_quoted, wide}, output));
        QVERIFY(task->finished);
        QVERIFY(!task->succeeded);
        // A refusal is a failure and not a cancellation; the two are told apart by this flag.
        QVERIFY(!task->cancelled);
        QCOMPARE(task->error.value_or(QString()), reason);
        QVERIFY(!QFile::exists(output));
        QVERIFY(!QFile::exists(out(QStringLiteral("ran"))));
    }

    // Files unlike in size, rate and sound join once re-encoded into the first one's frame,
    // as long as the sum of their lengths.
    void reencodedMergeJoinsUnlikeFiles()
    {
        // Lasts 1.5 seconds, which with the 1.0 of the first input gives the 2.5 expected below.
        const QString wide = m_media->sizedClip(QStringLiteral("wide.mp4"), 1.5, QStringLiteral("640x360"), 30);
        const QString output = out(QStringLiteral("merged_unlike.mp4"));
        const TaskPtr task = run(m_service->merge({m_quoted, wide}, output, MergeMode::reencode));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        const MediaInfo info = probe(output);
        QVERIFY(info.video && info.hasAudio());
        // The first input sets the frame, so the order of the list matters: with the clips swapped
        // the result would take its size from the wide one.
        QCOMPARE(info.video->resolution(), QStringLiteral("320x240"));
        QVERIFY2(std::abs(seconds(info.duration) - 2.5) < 0.2, qPrintable(QString::number(seconds(info.duration))));
    }

    // FFmpeg reports success, but the file is not what was asked: the edit fails and the file
    // goes. The stand-in "encodes" by copying a one-second clip where four seconds belong.
    void anOutputThatIsNotWhatWasAskedFails()
    {
        const QString output = out(QStringLiteral("slowed_wrong.mp4"));
        // The script names the output path in advance, so the test relies on the service using the
        // name it was asked for, which is free at this point.
        FakeTool ffmpeg(QStringLiteral("copy:%1|%2\nexit:0").arg(m_quoted, output));
        const TaskPtr task = run(m_service->changeSpeed(m_twoSeconds, output, 0.5));
        QVERIFY(!task->succeeded);
        // Two seconds at half speed should last 2.0 / 0.5 = 4.0, and the copied clip lasts 1.0.
        // Only the start of the message is compared, up to the two lengths.
        QVERIFY2(
            task->error.value_or(QString()).startsWith(QStringLiteral("결과 파일의 길이가 1.0초로, 예상한 4.0초와")),
            qPrintable(task->error.value_or(QString())));
        QVERIFY(!QFile::exists(output));
    }

    // A merge reads each input once, even while the edit page reads one of them too, and
    // reads back what it wrote to judge it.
    void mergeProbesEachInputOnceAndItsResult()
    {
        // New names, so neither file can have been probed by an earlier test.
        const QString a = m_media->videoWithAudio(QStringLiteral("told_a.mp4"), 1.0);
        const QString b = m_media->videoWithAudio(QStringLiteral("told_b.mp4"), 1.0);
        const QString output = out(QStringLiteral("merge_told.mp4"));
        RecordingFFprobe ffprobe;
        EditService service(*m_ffmpeg); // nothing remembered yet
        // Started but not awaited, so this reading of the first file is still open when the merge
        // asks for the same one.
        auto reading = service.probe(a);
        const TaskPtr task = run(service.merge({a, b}, output));
        QCOMPARE(waitForTask(std::move(reading)).filePath, a);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        // Sorted on both sides because the order in which the probes start is not part of the
        // promise.
        QStringList started = ffprobe.started();
        started.sort();
        // One entry for each input and one for the result. A second reading of the first file
        // would make four entries and fail the comparison.
        QStringList expected{a, b, output};
        expected.sort();
        QCOMPARE(started, expected);
    }

    void taskIsAnnouncedAtStartAndEnd()
    {
        QList<std::pair<QString, bool>> seen; // id and whether it had ended, at each signal
        const auto connection = connect(m_service.get(), &EditService::taskUpdated, this,
                                        [&seen](const std::shared_ptr<EditTask> &task) {
                                            // The flag is copied at each signal because the task
                                            // object is shared and changes later; a list of
                                            // pointers would show the final state twice.
                                            seen.append({task->id, task->finished});
                                        });
        const TaskPtr task = run(m_service->rotate(m_quoted, out(QStringLiteral("announced.mp4")), RotateAngle::none));
        disconnect(connection);
        QVERIFY(task->succeeded);
        QCOMPARE(seen, (QList<std::pair<QString, bool>>{{task->id, false}, {task->id, true}}));
        // Compares the shared pointers, so the service's list must hold the very object the caller
        // received and not a copy.
        QCOMPARE(m_service->tasks().value(task->id), task);
    }
};

// Supplies main() with an event loop but no GUI, so the tests run without a display. The include
// after it brings in the generated meta-object code that a Q_OBJECT class inside a .cpp file
// needs.
QTEST_GUILESS_MAIN(TestEditService)
#include "tst_edit_service.moc"
