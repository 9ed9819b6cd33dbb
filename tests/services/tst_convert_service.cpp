/*
 * Exercises the conversion service from preset recipes and the FFmpeg arguments built from them,
 * through task creation, cancelling, clearing and size estimates, to real conversions whose output
 * is probed again. The tests share one temporary folder, one generated input clip and one wrapper
 * for each tool, while a test that needs a service builds its own, so tasks do not carry over
 * between tests. Tasks that run to their end go through runToEnd, which gathers the events and the
 * error for checking afterwards. PATH and the tool cache belong to the whole process, so a test
 * that changes them has to put them back.
 */
#include "base/platform/tool_search.h"
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_command_builder.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "services/convert_presets.h"
#include "services/convert_service.h"
#include "standin_tool.h"
#include "tool_environment.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

// These declarations let the types serve as columns in the test tables. The macro has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ConvertPreset)
Q_DECLARE_METATYPE(ContainerFormat)
Q_DECLARE_METATYPE(ConvertSettings)

using namespace std::chrono_literals;

namespace {

// Everything one run of convertFile delivered.
struct RunRecord
{
    // In order of arrival, so last() is the state the run ended in. It stays empty when the run is
    // refused before it starts.
    QList<ConvertProgress> events;
    // Null unless errorOccurred was emitted.
    std::exception_ptr error;
    // Read from the run after the wait, so false means the time limit passed first.
    bool finished = false;
};

// Runs a task and blocks until it finishes, with the event loop turning meanwhile. A failed run
// does not throw here: its error is stored in the record, and the caller has to check it.
RunRecord runToEnd(ConvertService &service, const std::shared_ptr<ConvertTask> &task)
{
    RunRecord record;
    auto run = service.convertFile(task);
    // Both connections are made before start(), so the first events cannot be missed. The run is
    // also the context object, which ends the connections when it is destroyed.
    QObject::connect(run.get(), &ConvertRun::progressed, run.get(),
                     [&record](const ConvertProgress &progress) { record.events << progress; });
    QObject::connect(run.get(), &ConvertRun::errorOccurred, run.get(),
                     [&record](std::exception_ptr error) { record.error = error; });
    run->start();
    // The wait gives up after 60 seconds without throwing, which is why the outcome is taken from
    // isFinished() on the next line and not assumed.
    waitForTask(qCoro(run.get(), &ConvertRun::finished, std::chrono::seconds{60}));
    record.finished = run->isFinished();
    return record;
}

// Turns a stored exception into text that can be compared or printed. Project exceptions give
// toString(), which starts with the type name, as in "FFmpegException: FFmpeg not found"; other
// standard exceptions give what().
QString errorText(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so a run without an error yields an
    // empty string here.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const QuorvelException &failure) {
        return failure.toString();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

std::chrono::microseconds fromSeconds(double value)
{
    // Rounds instead of truncating, because a value such as 59.9 has no exact binary form and
    // could otherwise land one microsecond low.
    return std::chrono::microseconds(qRound64(value * 1'000'000));
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestConvertService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in initTestCase, once the folder is known to be valid. Being declared after m_dir,
    // it is destroyed before the folder is removed.
    std::unique_ptr<MediaFixtures> m_media;
    // The one-second clip shared by the tests. A test that has to delete its input works on a copy
    // instead.
    QString m_input;

    // Wired as the application wires it.
    FFmpegWrapper m_ffmpeg;
    // Must be declared before m_ffprobe, which is constructed from it; members are initialised in
    // declaration order.
    ProcessManager m_probeRunner;
    FFprobeWrapper m_ffprobe{m_probeRunner};

    // Creates a task for the shared clip and waits for it. The real probe runs here, so the tools
    // must still be reachable when it is called.
    std::shared_ptr<ConvertTask> createNow(ConvertService &service, const QString &output,
                                           ConvertPreset preset = ConvertPreset::smartphone)
    {
        return waitForTask(service.createTask(m_input, output, toSettings(preset)));
    }

private Q_SLOTS:
    // Runs once before the first test. A failed check here makes Qt Test skip the tests that
    // follow.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_input = m_media->videoWithAudio(QStringLiteral("input.mp4"), 1.0);
        // Forgets earlier tool lookups, so the tests start from a fresh search.
        PlatformPaths::clearToolCache();
    }

    // ---- quick presets ----

    void presetArguments_data()
    {
        QTest::addColumn<ConvertPreset>("preset");
        QTest::addColumn<ContainerFormat>("container");
        QTest::addColumn<QString>("expected");

        // IN and OUT are placeholders that the test replaces with paths. The text pins the order
        // of the options as well as their values, since it is compared as one joined string.
        QTest::newRow("smartphone")
            << ConvertPreset::smartphone << ContainerFormat::mp4
            << "-hide_banner -y -i IN -c:v libx264 -crf 23 -preset medium -c:a aac -b:a 128000 -movflags +faststart "
               "-progress pipe:1 -stats_period 0.5 OUT";
        QTest::newRow("messenger")
            << ConvertPreset::messenger << ContainerFormat::mp4
            << "-hide_banner -y -i IN -vf scale=720:480 -c:v libx264 -crf 28 -preset fast -c:a aac -b:a 96000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 OUT";
        // There is no -crf here, unlike the other encoding presets: this recipe aims at a file
        // size, and presetDetailsHiddenByTheArguments checks those numbers.
        QTest::newRow("email")
            << ConvertPreset::email << ContainerFormat::mp4
            << "-hide_banner -y -i IN -c:v libx264 -preset medium -c:a aac -b:a 64000 -movflags +faststart "
               "-progress pipe:1 -stats_period 0.5 OUT";
        // The hvc1 tag marks the HEVC stream in the form that Apple players expect in an MP4.
        QTest::newRow("youtube") << ConvertPreset::youtube << ContainerFormat::mp4
                                 << "-hide_banner -y -i IN -c:v libx265 -crf 18 -preset slow -tag:v hvc1 -c:a aac -b:a "
                                    "256000 -movflags +faststart "
                                    "-progress pipe:1 -stats_period 0.5 OUT";
        QTest::newRow("mp3Extract") << ConvertPreset::mp3Extract << ContainerFormat::mp3
                                    << "-hide_banner -y -i IN -vn -c:a libmp3lame -b:a 320000 -progress pipe:1 "
                                       "-stats_period 0.5 OUT";
        QTest::newRow("flacExtract") << ConvertPreset::flacExtract << ContainerFormat::flac
                                     << "-hide_banner -y -i IN -vn -c:a flac -progress pipe:1 -stats_period 0.5 OUT";
        // Both streams are copied, so no quality, preset or bitrate option appears.
        QTest::newRow("lossless") << ConvertPreset::lossless << ContainerFormat::mkv
                                  << "-hide_banner -y -i IN -c:v copy -c:a copy -progress pipe:1 -stats_period 0.5 OUT";
    }

    void presetArguments()
    {
        QFETCH(ConvertPreset, preset);
        QFETCH(ContainerFormat, container);
        QFETCH(QString, expected);
        const ConvertSettings settings = toSettings(preset);
        // The same .mp4 output path serves each row, even the MP3 and MKV ones, so the file
        // extension cannot reveal the container. That is why outputFormat is compared separately
        // below.
        const QStringList arguments = FFmpegCommandBuilder()
                                          .setInput(QStringLiteral("/in/a.mov"))
                                          .setOutput(QStringLiteral("/out/a.mp4"))
                                          .applyConvertSettings(settings)
                                          .enableProgress()
                                          .build();
        // The replacement is case-sensitive and the option text is otherwise lower case, so "IN"
        // and "OUT" match nothing but the placeholders.
        QCOMPARE(arguments.join(QLatin1Char(' ')),
                 QString(expected)
                     .replace(QLatin1String("IN"), QLatin1String("/in/a.mov"))
                     .replace(QLatin1String("OUT"), QLatin1String("/out/a.mp4")));

        // What the argument list cannot show.
        QCOMPARE(settings.outputFormat, container);
        const bool audioOnly = preset == ConvertPreset::mp3Extract || preset == ConvertPreset::flacExtract;
        // The extracting presets must carry no video settings at all, not merely disabled ones.
        QCOMPARE(settings.videoSettings.has_value(), !audioOnly);
        if (const auto &video = settings.videoSettings) {
            QCOMPARE(video->hwAccel, HardwareAccel::none);
            // Also true for lossless, although its expected arguments contain no -movflags; a set
            // flag does not always show up in the command.
            QVERIFY(video->fastStart);
            QCOMPARE(video->rotate, RotateAngle::none);
            QCOMPARE(video->flip, FlipDirection::none);
            // Set for youtube alone, whose expected arguments show no pass option, so the setting
            // can be seen only here.
            QCOMPARE(video->twoPass, preset == ConvertPreset::youtube);
            QVERIFY(!video->bitrate);
            QVERIFY(!video->frameRate);
        }
        QVERIFY(!settings.audioSettings.normalize);
        QVERIFY(!settings.audioSettings.removeAudio);
        QVERIFY(!settings.audioSettings.channels);
        QVERIFY(!settings.audioSettings.sampleRate);
        QVERIFY(!settings.startTime && !settings.endTime && !settings.metadata);
    }

    void presetDetailsHiddenByTheArguments()
    {
        // A size target without a bitrate gets no rate option, so its numbers only show here.
        const auto email = *toSettings(ConvertPreset::email).videoSettings;
        // The CRF keeps its value of 23 in size mode even though it is not written to the command.
        QCOMPARE(email.qualityMode, QualityMode::targetSize);
        QCOMPARE(email.targetSizeMb, std::optional<double>(10.0));
        QCOMPARE(email.crf, 23);

        // Copy mode hides the codec choices behind "copy".
        const ConvertSettings lossless = toSettings(ConvertPreset::lossless);
        QCOMPARE(lossless.videoSettings->codec, VideoCodec::h264);
        QCOMPARE(lossless.videoSettings->qualityMode, QualityMode::crf);
        QCOMPARE(lossless.videoSettings->crf, 23);
        QCOMPARE(lossless.videoSettings->preset, EncodingPreset::medium);
        QCOMPARE(lossless.audioSettings.codec, AudioCodec::aac);
        QCOMPARE(lossless.audioSettings.bitrate, qint64(128000));

        // Zero stands for no bitrate, which matches the missing -b:a in the FLAC row above.
        QCOMPARE(toSettings(ConvertPreset::flacExtract).audioSettings.bitrate, qint64(0));
        // Comparing the JSON forms checks the serialised fields together, so a preset that drifts
        // from its named recipe is noticed.
        QVERIFY(toSettings(ConvertPreset::youtube).videoSettings->toJson() == VideoSettings::highQuality().toJson());
        QVERIFY(toSettings(ConvertPreset::smartphone).videoSettings->toJson() == VideoSettings::standard().toJson());
    }

    // ---- createTask ----

    void createTaskFailures_data()
    {
        // A keyword, not a path: the test turns it into a real path, because the temporary folder
        // is not fixed in advance.
        QTest::addColumn<QString>("input"); // "fixture", "text", "folder" or "missing"
        QTest::addColumn<bool>("withFFmpeg");
        QTest::addColumn<QString>("expected"); // %1 = the input path

        QTest::newRow("input missing") << "missing" << true << "ConvertServiceException: Input file not found: %1";
        // A folder is not a file to convert, whatever ffprobe would make of it.
        QTest::newRow("input is a folder")
            << "folder" << true << "ConvertServiceException: Input is not a regular file (a folder): %1";
        // Read as input, a pipe or a device would keep FFprobe reading for ever.
        QTest::newRow("input is a named pipe")
            << "fifo" << true << "ConvertServiceException: Input is not a regular file (a named pipe): %1";
        // Uses /dev/zero, which exists and can be read without end, so a mere check for existence
        // would let it through.
        QTest::newRow("input is a device")
            << "device" << true << "ConvertServiceException: Input is not a regular file (a device): %1";
        // Both faults are present in this row, so the message shows which check comes first.
        QTest::newRow("input missing is checked before FFmpeg")
            << "missing" << false << "ConvertServiceException: Input file not found: %1";
        QTest::newRow("FFmpeg missing")
            << "fixture" << false << "ConvertServiceException: FFmpeg not found. Please install it from Settings.";
        // The text file is a regular file and passes the service's own checks; the probe then
        // rejects it. Its exception must arrive with its own type, not wrapped in a
        // ConvertServiceException.
        QTest::newRow("probe failure passes unchanged")
            << "text" << true << "FFprobeException: Failed to probe file\nExit code: 1";
    }

    // Expects createTask to throw and compares the full message. If it succeeded, the message
    // would stay empty and the comparison would fail.
    void createTaskFailures()
    {
        QFETCH(QString, input);
        QFETCH(bool, withFFmpeg);
        QFETCH(QString, expected);
        ConvertService service(m_ffmpeg, m_ffprobe);
        QString path = m_input;
        if (input == QLatin1String("text"))
            path = m_media->textAsMp4();
        else if (input == QLatin1String("missing"))
            path = m_dir.filePath(QStringLiteral("nowhere/absent.mp4"));
        else if (input == QLatin1String("folder"))
            path = m_media->folder();
        else if (input == QLatin1String("device"))
            path = QStringLiteral("/dev/zero");
        else if (input == QLatin1String("fifo")) {
            path = m_dir.filePath(QStringLiteral("pipe.mp4"));
            // A pipe that already exists is accepted, since mkfifo fails on an existing path. Mode
            // 0600 limits it to the owner.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || QFileInfo::exists(path));
        }

        QString failure;
        {
            // The optional makes the hiding depend on the row while still tying it to this block,
            // so the tools are back before the checks below can return early.
            std::optional<NoTools> hidden;
            if (!withFFmpeg)
                hidden.emplace();
            try {
                waitForTask(service.createTask(path, m_dir.filePath(QStringLiteral("out.mp4")),
                                               toSettings(ConvertPreset::smartphone)));
            } catch (const ConvertServiceException &error) {
                failure = error.toString();
            } catch (const FFprobeException &error) {
                failure = error.toString();
            }
        }
        // Rows without %1 skip arg(), which would print a warning about a missing placeholder.
        QCOMPARE(failure, expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected);
        // A failed creation must leave nothing behind in the service.
        QVERIFY(service.tasks().isEmpty());
    }

    void createTaskStoresAPendingTask()
    {
        ConvertService service(m_ffmpeg, m_ffprobe);
        const QString output = m_dir.filePath(QStringLiteral("kept/as given.mp4"));
        // Has to exist before createTask runs, or the line it logs would be missed.
        DebugLogCapture log;
        const auto task = createNow(service, output);
        QVERIFY(!log.linesStartingWith(QStringLiteral("[ConvertService.createTask] ")).isEmpty());
        QCOMPARE(task->outputPath, output); // used as given, no naming rule applied here
        QCOMPARE(task->inputPath, m_input);
        QCOMPARE(task->status, TaskStatus::pending);
        QVERIFY(task->mediaInfo.video);
        // Compares pointers: the service holds the same object it handed out, so later changes of
        // status are visible on both sides.
        QCOMPARE(service.tasks().value(task->id), task);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("kept")))); // no folder before the run
    }

    // ---- cancel and clear ----

    void cancelTaskWithoutRunningProcess()
    {
        ConvertService service(m_ffmpeg, m_ffprobe);
        // An unknown id is answered with false, not with an exception.
        QVERIFY(!waitForTask(service.cancelTask(QStringLiteral("no-such-task"))));

        const auto task = createNow(service, m_dir.filePath(QStringLiteral("pending.mp4")));
        // False here means there was no process to stop. The pending task must stay exactly as it
        // was, including its place in the service.
        QVERIFY(!waitForTask(service.cancelTask(task->id)));
        QCOMPARE(task->status, TaskStatus::pending);
        QVERIFY(!task->completedAt);
        QVERIFY(service.tasks().contains(task->id));
    }

    void clearingKeepsUnfinishedTasks()
    {
        ConvertService service(m_ffmpeg, m_ffprobe);
        // Holds its own reference to each task, so those removed by clearing can still be looked
        // at.
        std::map<TaskStatus, std::shared_ptr<ConvertTask>> byStatus;
        for (const TaskStatus status :
             {TaskStatus::pending, TaskStatus::queued, TaskStatus::running, TaskStatus::paused, TaskStatus::completed,
              TaskStatus::failed, TaskStatus::cancelled}) {
            auto task = createNow(service, m_dir.filePath(QStringLiteral("clear.mp4")));
            // The status is set by hand, as no process is started in this test. All seven tasks
            // can therefore share one output path.
            task->status = status;
            byStatus[status] = task;
        }
        QCOMPARE(service.tasks().size(), 7);

        // Completed, failed and cancelled tasks go, which leaves four of the seven.
        service.clearCompletedTasks();
        QList<QString> left;
        for (const auto &task : service.tasks())
            left << task->id;
        // Both lists are sorted so that the comparison does not depend on the order in which
        // tasks() returns its entries.
        std::sort(left.begin(), left.end());
        QList<QString> unfinished{byStatus[TaskStatus::pending]->id, byStatus[TaskStatus::queued]->id,
                                  byStatus[TaskStatus::running]->id, byStatus[TaskStatus::paused]->id};
        std::sort(unfinished.begin(), unfinished.end());
        QCOMPARE(left, unfinished);

        // Without any process, cancelling everything only ends what is marked running.
        waitForTask(service.cancelAllTasks());
        QCOMPARE(byStatus[TaskStatus::running]->status, TaskStatus::cancelled);
        QVERIFY(byStatus[TaskStatus::running]->completedAt);
        QCOMPARE(byStatus[TaskStatus::pending]->status, TaskStatus::pending);
        QCOMPARE(byStatus[TaskStatus::queued]->status, TaskStatus::queued);
        QCOMPARE(byStatus[TaskStatus::paused]->status, TaskStatus::paused);

        service.removeTask(byStatus[TaskStatus::pending]->id);
        QVERIFY(!service.tasks().contains(byStatus[TaskStatus::pending]->id));
        // Four tasks were left and one was removed. The cancelled one still counts, because
        // cancelling changes the status without clearing the task.
        QCOMPARE(service.tasks().size(), 3);
    }

    void cancelTaskStopsARunningConversion()
    {
        ConvertService service(m_ffmpeg, m_ffprobe);
        const QString output = m_dir.filePath(QStringLiteral("cancelled.mp4"));
        // Created before PATH is changed, because creating a task needs the real FFprobe.
        const auto task = createNow(service, output);

        // A stand-in FFmpeg that reports once and then hangs.
        QTemporaryDir bin;
        QVERIFY(QFile::copy(standinPath(), bin.filePath(platform::executableFileName(QStringLiteral("ffmpeg")))));
        const QByteArray savedPath = qgetenv("PATH");
        // The doubled backslash puts a literal \n into the script, as part of the text to print,
        // while the real newline after it separates the two steps. The printed line has the form
        // of FFmpeg's own status line, so it is parsed as progress.
        qputenv("STANDIN_SCRIPT",
                "err:frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.10 bitrate=N/A speed=1x\\n\n"
                "sleep:20000");
        qputenv("PATH", bin.path().toUtf8());
        // Without this, the path of the real FFmpeg remembered from createNow could be used and
        // the new PATH ignored.
        PlatformPaths::clearToolCache();
        // Shortens the time a process gets to stop by itself before it is killed, which keeps the
        // test quick.
        m_ffmpeg.processManager().setKillGracePeriod(100ms);

        RunRecord record;
        // Started by hand and not with runToEnd, which would block until the end and leave no
        // moment to cancel.
        auto run = service.convertFile(task);
        connect(run.get(), &ConvertRun::progressed, run.get(),
                [&record](const ConvertProgress &progress) { record.events << progress; });
        run->start();
        // The first event proves that the process is running. Cancelling earlier could meet the
        // case without a process, where cancelTask returns false.
        QTRY_VERIFY_WITH_TIMEOUT(!record.events.isEmpty(), 10000);
        QCOMPARE(task->status, TaskStatus::running);
        // The result is kept and checked later, because a failed check returns from the function
        // at once and would skip the restoring below.
        const bool stopped = waitForTask(service.cancelTask(task->id));
        // The kill's grace period may already have seen the stream end.
        if (!run->isFinished())
            waitForTask(qCoro(run.get(), &ConvertRun::finished, std::chrono::seconds{10}));

        m_ffmpeg.processManager().setKillGracePeriod(ProcessManager::kDefaultKillGrace);
        qputenv("PATH", savedPath);
        qunsetenv("STANDIN_SCRIPT");
        PlatformPaths::clearToolCache();

        QVERIFY(stopped);
        QVERIFY(run->isFinished());
        QCOMPARE(task->status, TaskStatus::cancelled);
        QVERIFY(task->completedAt);
        QVERIFY(!task->eta);
        QCOMPARE(record.events.last().state, TaskStatus::cancelled);
    }

    // ---- size estimate ----

    void estimatesOutputSize_data()
    {
        // Expected sizes are bit/s times seconds divided by 8388608, the number of bits in a MiB
        // (8 x 1048576). For 320000 bit/s over 60 s that is 19200000 / 8388608, about 2.29.
        QTest::addColumn<ConvertSettings>("settings");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("expected");

        // An audio container writes no video, whatever the recipe's video settings say.
        QTest::newRow("mp3Extract 60 s") << toSettings(ConvertPreset::mp3Extract) << 60.0 << 320000.0 * 60 / 8388608;
        // 59.9 s counts as 59, giving 18880000 bits and not 19168000.
        QTest::newRow("fractions of a second dropped")
            << toSettings(ConvertPreset::mp3Extract) << 59.9 << 320000.0 * 59 / 8388608;
        // 0.99 s becomes 0 whole seconds, so the estimate is exactly zero.
        QTest::newRow("under a second") << toSettings(ConvertPreset::smartphone) << 0.99 << 0.0;
        // Its 720x480 frame holds a sixth of 1080p's pixels (a whole number of bit/s).
        QTest::newRow("messenger crf 28")
            << toSettings(ConvertPreset::messenger) << 10.0 << (96000.0 + 133333.0) * 10 / 8388608;
        // No input is given and no scale is set, so the full 8 Mbit/s of CRF 18 counts, as for a
        // 1080p picture.
        QTest::newRow("youtube crf 18") << toSettings(ConvertPreset::youtube) << 10.0
                                        << (256000.0 + 8000000.0) * 10 / 8388608;

        // CRF 18 alone would stand for 8 Mbit/s, so the expected 2 Mbit/s can come only from the
        // set bitrate.
        ConvertSettings withBitrate = toSettings(ConvertPreset::smartphone);
        withBitrate.videoSettings = withBitrate.videoSettings->copyWith(
            {.qualityMode = QualityMode::bitrate, .crf = 18, .bitrate = 2'000'000});
        QTest::newRow("a set video bitrate wins over the CRF")
            << withBitrate << 10.0 << (128000.0 + 2000000.0) * 10 / 8388608;
        ConvertSettings lossless = toSettings(ConvertPreset::flacExtract);
        // 48000 x 2 x 16 is 1536000 bit/s of raw samples, and 60 % of that is 921600. FLAC has no
        // set bitrate to use instead.
        QTest::newRow("flac: 60 % of 48 kHz stereo samples") << lossless << 8.0 << 48000.0 * 2 * 16 * 0.6 * 8 / 8388608;
        ConvertSettings target = toSettings(ConvertPreset::smartphone);
        target.videoSettings = target.videoSettings->copyWith(
            {.qualityMode = QualityMode::targetSize, .targetSizeMb = 25.0});
        // The target counts in decimal megabytes and the result in MiB, so 25 becomes about 23.84.
        // The 600 s play no part.
        QTest::newRow("a size target is the estimate") << target << 600.0 << 25e6 / 1048576;
    }

    void estimatesOutputSize()
    {
        QFETCH(ConvertSettings, settings);
        QFETCH(double, seconds);
        QFETCH(double, expected);
        ConvertService service(m_ffmpeg, m_ffprobe);
        QCOMPARE(service.estimateOutputSize(fromSeconds(seconds), settings), expected);
    }

    // With the input known, only the streams it has count, and a CRF's rate follows the
    // picture's size; a copied stream counts at its own rate.
    void estimateFollowsTheInput_data()
    {
        QTest::addColumn<ConvertSettings>("settings");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<double>("bitsPerSecond");
        // The picture is present in the input but adds nothing, since the MP3 recipe has no video.
        QTest::newRow("mp3 of a clip") << toSettings(ConvertPreset::mp3Extract) << true << true << 320000.0;
        QTest::newRow("mp4 of a sound") << toSettings(ConvertPreset::smartphone) << false << true << 128000.0;
        // 640x360 is a ninth of 1080p, where CRF 23 is taken to give 4 Mbit/s.
        QTest::newRow("mp4 of a silent clip")
            << toSettings(ConvertPreset::smartphone).copyWith({.videoSettings = VideoSettings::standard()}) << true
            << false << 4000000.0 * (640.0 * 360) / (1920.0 * 1080);
        // The sum of the input's own stream rates is expected, not the H.264 and AAC numbers that
        // the recipe still carries.
        ConvertSettings copy = toSettings(ConvertPreset::lossless);
        QTest::newRow("streams copied") << copy << true << true << 900000.0 + 100000.0;
    }
    void estimateFollowsTheInput()
    {
        QFETCH(ConvertSettings, settings);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(double, bitsPerSecond);
        MediaInfo input;
        input.duration = 20s;
        input.bitrate = 1000000;
        if (video) {
            input.video = VideoStreamInfo{};
            input.video->width = 640;
            input.video->height = 360;
            input.video->bitrate = 900000;
        }
        if (audio) {
            AudioStreamInfo sound;
            // Differs from the presets' audio rates, so a copied stream cannot be mistaken for an
            // encoded one.
            sound.bitrate = 100000;
            sound.sampleRate = 44100;
            sound.channels = 2;
            input.audioStreams << sound;
        }
        ConvertService service(m_ffmpeg, m_ffprobe);
        const double size = service.estimateOutputSize(input.duration, settings, &input);
        // The margin of 0.001 MiB over 20 s allows about 419 bit/s, enough for a rate cut to whole
        // bits: the silent clip's exact value is 444444.44 bit/s.
        QVERIFY2(qAbs(size - bitsPerSecond * 20 / 8388608) < 0.001, qPrintable(QString::number(size)));
    }

    void bitrateFromCrf_data()
    {
        QTest::addColumn<int>("crf");
        QTest::addColumn<qint64>("expected");
        // The table describes a straight line with limits: 8 Mbit/s up to CRF 18, then 0.8 Mbit/s
        // less per step, and no lower than 0.8 Mbit/s. CRF 23 gives 8 - 5 x 0.8 = 4, CRF 27 gives
        // 0.8, and CRF 51 stays there.
        QTest::newRow("0") << 0 << qint64(8000000);
        QTest::newRow("18") << 18 << qint64(8000000);
        QTest::newRow("19") << 19 << qint64(7200000);
        QTest::newRow("23") << 23 << qint64(4000000);
        QTest::newRow("26") << 26 << qint64(1600000);
        QTest::newRow("27") << 27 << qint64(800000);
        QTest::newRow("51") << 51 << qint64(800000);
    }

    void bitrateFromCrf()
    {
        QFETCH(int, crf);
        QFETCH(qint64, expected);
        QCOMPARE(ConvertService::estimateBitrateFromCrf(crf), expected);
    }

    // ---- real conversions ----

    void convertsWithEveryPreset_data()
    {
        QTest::addColumn<ConvertPreset>("preset");
        QTest::addColumn<QString>("output"); // relative to the test folder
        QTest::addColumn<QString>("format"); // one of ffprobe's format names
        QTest::addColumn<QString>("videoCodec"); // empty: no video
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("audioCodec");

        QTest::newRow("smartphone") << ConvertPreset::smartphone << "out/smartphone.mp4"
                                    << "mp4"
                                    << "h264"
                                    << "320x240"
                                    << "aac";
        // The one row whose picture size changes: the recipe scales to 720x480, while the others
        // keep the clip's 320x240.
        QTest::newRow("messenger") << ConvertPreset::messenger << "out/messenger.mp4"
                                   << "mp4"
                                   << "h264"
                                   << "720x480"
                                   << "aac";
        QTest::newRow("email") << ConvertPreset::email << "out/email.mp4"
                               << "mp4"
                               << "h264"
                               << "320x240"
                               << "aac";
        QTest::newRow("youtube") << ConvertPreset::youtube << "out/youtube.mp4"
                                 << "mp4"
                                 << "hevc"
                                 << "320x240"
                                 << "aac";
        QTest::newRow("mp3Extract") << ConvertPreset::mp3Extract << "out/extract.mp3"
                                    << "mp3"
                                    << ""
                                    << ""
                                    << "mp3";
        // This folder and its parent do not exist before the run.
        QTest::newRow("flacExtract") << ConvertPreset::flacExtract << "out/new/deeper/extract.flac"
                                     << "flac"
                                     << ""
                                     << ""
                                     << "flac";
        QTest::newRow("lossless") << ConvertPreset::lossless << "out/lossless.mkv"
                                  << "matroska"
                                  << "h264"
                                  << "320x240"
                                  << "aac";
    }

    // Runs each recipe with the real tools, then probes the written file, so the result is judged
    // by its content and not by the task's status alone.
    void convertsWithEveryPreset()
    {
        QFETCH(ConvertPreset, preset);
        QFETCH(QString, output);
        QFETCH(QString, format);
        QFETCH(QString, videoCodec);
        QFETCH(QString, size);
        QFETCH(QString, audioCodec);
        const QString outputPath = m_dir.filePath(output);
        const QString folder = QFileInfo(outputPath).absolutePath();
        // For out/new/deeper this looks at out/new, one level up, so the run has to create more
        // than one folder.
        if (output.contains(QLatin1String("/new/")))
            QVERIFY(!QFileInfo::exists(QFileInfo(folder).absolutePath()));

        ConvertService service(m_ffmpeg, m_ffprobe);
        const auto task = createNow(service, outputPath, preset);
        const RunRecord record = runToEnd(service, task);

        QVERIFY(record.finished);
        QVERIFY2(!record.error, qPrintable(errorText(record.error)));
        QVERIFY2(task->status == TaskStatus::completed,
                 qPrintable(task->toString() + QLatin1Char(' ') + task->errorMessage.value_or(QString())));
        QCOMPARE(task->progress, 1.0);
        // Whether a short run reports once or many times is left open; one running event and a
        // final completed event are required.
        QVERIFY(std::any_of(record.events.cbegin(), record.events.cend(),
                            [](const ConvertProgress &event) { return event.state == TaskStatus::running; }));
        QCOMPARE(record.events.last().state, TaskStatus::completed);
        QVERIFY(QFileInfo(outputPath).size() > 0);

        const MediaInfo info = waitForTask(m_ffprobe.probe(outputPath));
        // FFprobe names a family of formats in one comma-separated string, such as
        // "matroska,webm". Splitting it compares whole names instead of parts of words.
        QVERIFY2(info.formatName.split(QLatin1Char(',')).contains(format), qPrintable(info.formatName));
        if (videoCodec.isEmpty()) {
            QVERIFY2(!info.video, qPrintable(info.video ? info.video->codecName : QString()));
        } else {
            QVERIFY(info.video);
            QCOMPARE(info.video->codecName, videoCodec);
            QCOMPARE(info.video->resolution(), size);
        }
        // Checked before the element is read, so that index 0 is valid.
        QCOMPARE(info.audioStreams.size(), 1);
        QCOMPARE(info.audioStreams[0].codecName, audioCodec);
    }

    // A task made by one service is run by another that has not seen it. The second one must adopt
    // the same object, not a copy, and complete it.
    void convertFileStoresAnUnknownTask()
    {
        ConvertService creator(m_ffmpeg, m_ffprobe);
        const auto task = createNow(creator, m_dir.filePath(QStringLiteral("out/adopted.mkv")),
                                    ConvertPreset::lossless);
        ConvertService service(m_ffmpeg, m_ffprobe);
        QVERIFY(service.tasks().isEmpty());
        DebugLogCapture log;
        const RunRecord record = runToEnd(service, task);
        QVERIFY(!record.error);
        QVERIFY(!log.linesStartingWith(QStringLiteral("[ConvertService.convertFile] ")).isEmpty());
        QCOMPARE(service.tasks().value(task->id), task);
        QCOMPARE(task->status, TaskStatus::completed);
    }

    // The wrapper's refusals reach the listener as the stream's error; the task is left alone.
    void convertFilePassesTheWrapperError_data()
    {
        QTest::addColumn<bool>("inputVanishes");
        QTest::addColumn<QString>("expected"); // %1 = the input path
        QTest::newRow("input gone since createTask") << true << "FFmpegException: Input file not found\n%1";
        QTest::newRow("FFmpeg gone since createTask") << false << "FFmpegException: FFmpeg not found";
    }

    // The task is created while input and tools are both present, and one of them is taken away
    // afterwards. The refusal therefore comes from the run and not from createTask.
    void convertFilePassesTheWrapperError()
    {
        QFETCH(bool, inputVanishes);
        QFETCH(QString, expected);
        ConvertService service(m_ffmpeg, m_ffprobe);
        const QString copy = m_dir.filePath(QStringLiteral("vanishing.mp4"));
        // The second table row leaves its copy in place and QFile::copy does not overwrite, so any
        // earlier copy is removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_input, copy));
        const QString output = m_dir.filePath(QStringLiteral("refused/never.mp4"));
        const auto task = waitForTask(service.createTask(copy, output, toSettings(ConvertPreset::smartphone)));
        if (inputVanishes)
            QVERIFY(QFile::remove(copy));

        RunRecord record;
        {
            std::optional<NoTools> hidden;
            if (!inputVanishes)
                hidden.emplace();
            // The tools have to stay hidden until the run has ended, so the whole run happens
            // inside this block.
            record = runToEnd(service, task);
        }
        // A refused run still finishes, so a listener that waits for the end is not left hanging.
        QVERIFY(record.finished);
        QVERIFY(record.events.isEmpty());
        QCOMPARE(errorText(record.error), expected.contains(QLatin1String("%1")) ? expected.arg(copy) : expected);
        // The refusal comes before the task is marked as running, so it keeps its pending status
        // and has no start time.
        QCOMPARE(task->status, TaskStatus::pending);
        QVERIFY(!task->startedAt);
        QVERIFY(!QFileInfo::exists(output));
    }
};

// The waits and child processes need an event loop but no display, so a QCoreApplication is
// enough. The .moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConvertService)
#include "tst_convert_service.moc"
