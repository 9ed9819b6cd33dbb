// Conversions that take more than one FFmpeg run: size targets that land (one pass under a
// ceiling, two passes, a second attempt after a miss), and the software fallback of a hardware
// encoder that cannot start.
#include "convert_run_recorder.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "services/convert_presets.h"
#include "tool_environment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Blocks until ffprobe has answered. The runner and the probe are locals, so they must stay alive
// until waitForTask() returns; returning the task itself would leave it working on destroyed
// objects.
MediaInfo probeFile(const QString &path)
{
    ProcessManager runner;
    FFprobeWrapper probe(runner);
    return waitForTask(probe.probe(path));
}

// Starts from the email preset and overrides the size, the speed and the number of passes. The
// quality mode stays as the preset sets it, so a caller that wants a fixed bitrate must change it
// afterwards. Megabytes are decimal: the tests compare the results with megabytes * 1e6 bytes.
ConvertSettings sizeTargetSettings(double megabytes, bool twoPass)
{
    ConvertSettings settings = toSettings(ConvertPreset::email);
    settings.videoSettings->targetSizeMb = megabytes;
    settings.videoSettings->preset = EncodingPreset::veryfast;
    settings.videoSettings->twoPass = twoPass;
    return settings;
}

QString joined(const QStringList &notes)
{
    return notes.join(QLatin1Char('\n'));
}
} // namespace

class TestEncodeAttempts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_temp; // where pass statistics go, to see that none stays behind
    // The value of TMPDIR before initTestCase() redirects it, put back by cleanupTestCase().
    QByteArray m_savedTemp;
    std::unique_ptr<MediaFixtures> m_media;
    // The 8 second clip made in initTestCase(), used wherever an encode has to be pressed down to
    // a size. Tests only read it, since later ones rely on the same file and on m_grainyInfo.
    QString m_grainy;
    QHash<QString, QString> m_awkward; // made when a row first needs them
    MediaInfo m_grainyInfo;

    // Only composes the path. The out directory itself is made in initTestCase(), apart from the
    // fixtures, so leftovers() can list it without meeting them.
    QString out(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // Gathers what a conversion should have removed: pass statistics in the redirected temporary
    // directory, and dot files beside the outputs, such as a second attempt's file. It returns
    // bare names, and an empty list means nothing stayed behind. QDir::Hidden is needed in both
    // listings, because QDir otherwise leaves out dot files on Unix.
    QStringList leftovers() const
    {
        QStringList found = QDir(m_temp.path())
                                .entryList({QStringLiteral("quorvel-passes*")},
                                           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden)) {
            if (name.startsWith(QLatin1Char('.')))
                found << name;
        }
        return found;
    }

private Q_SLOTS:
    // TMPDIR has to change before the first conversion, since leftovers() looks for pass
    // statistics only in m_temp. Both QTemporaryDir members were created with the test object,
    // before this change, so neither lies inside the other.
    void initTestCase()
    {
        m_savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        m_media = std::make_unique<MediaFixtures>(m_dir.path());
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        m_grainy = m_media->grainy(QStringLiteral("grainy8.mp4"), 8.0);
        // The largest target in these tests is 3 MB, so a source above 10 MB leaves a wide margin.
        // With a smaller source a result could meet its target without the rate control having
        // done anything.
        QVERIFY2(QFileInfo(m_grainy).size() > 10'000'000, "the fixture must be far over every target by itself");
        m_grainyInfo = probeFile(m_grainy);
    }

    void cleanupTestCase() { qputenv("TMPDIR", m_savedTemp); }

    void init() { PlatformPaths::clearToolCache(); }

    // Over the clip's 8 seconds, 1 MB allows 1 Mbit/s and 3 MB allows 3 Mbit/s, sound included.
    void sizeTargetLands_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<bool>("twoPass");
        QTest::newRow("1 MB, one pass under the ceiling") << 1.0 << false;
        QTest::newRow("3 MB, two passes") << 3.0 << true;
    }

    // A grainy clip wants far more than any of these targets, so only the rate control
    // decides where the size ends: within 5 % of the target, and the task says where.
    void sizeTargetLands()
    {
        QFETCH(double, megabytes);
        QFETCH(bool, twoPass);
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(m_grainy, out(QStringLiteral("land.mp4")),
                                                 sizeTargetSettings(megabytes, twoPass), m_grainyInfo);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        // Stage texts in the order they first appear, each once, so the comparison below checks
        // their order as well as their wording.
        QStringList stages;
        QHash<QString, std::pair<double, double>> spans; // the progress seen in each stage
        // Connected before runToEnd() so that the early events are seen too. The lambda holds
        // references to locals of this function and is valid only while it runs.
        connect(run.get(), &ConvertRun::progressed, this, [&](const ConvertProgress &event) {
            // Only running events count: the progress of a closing event would otherwise widen the
            // last stage's span and make the check for more than 0.9 meaningless.
            if (job->stage.isEmpty() || event.state != TaskStatus::running)
                return;
            if (!stages.contains(job->stage))
                stages << job->stage;
            // The span is seeded with the first value seen. A default pair of zeros would pin the
            // minimum at 0 and fail the check that the encode starts at 0.5. Progress of 0.5, 0.7
            // and 0.95 ends as the span 0.5 to 0.95.
            if (!spans.contains(job->stage))
                spans.insert(job->stage, {event.progress, event.progress});
            auto &span = spans[job->stage];
            span = {std::min(span.first, event.progress), std::max(span.second, event.progress)};
        });
        QVERIFY(recorder.runToEnd(std::chrono::seconds{300}));
        QCOMPARE(job->status, TaskStatus::completed);
        const double size = static_cast<double>(QFileInfo(job->outputPath).size());
        // A signed fraction of the target: for 3 MB, sizes from 2,850,000 to 3,150,000 bytes pass.
        const double deviation = size / (megabytes * 1e6) - 1.0;
        QVERIFY2(std::abs(deviation) <= 0.05, qPrintable(QStringLiteral("%1 bytes").arg(size)));
        // arg() prints 1.0 as "1", and the literal ".0" completes it to "1.0 MB". This works for
        // whole targets only; 0.4 would become "0.4.0".
        QVERIFY2(joined(job->notes).startsWith(QStringLiteral("목표 크기 %1.0 MB, 결과 ").arg(megabytes)),
                 qPrintable(joined(job->notes)));
        if (twoPass) {
            // The analysis pass is the first half of the progress, the encode the second.
            QCOMPARE(stages, (QStringList{QStringLiteral("분석 중 (1/2)"), QStringLiteral("인코딩 중 (2/2)")}));
            // The two spans may touch at 0.5 but not overlap; the 1e-6 absorbs floating-point
            // rounding.
            QVERIFY(spans[stages[0]].second <= 0.5 + 1e-6);
            QVERIFY(spans[stages[1]].first >= 0.5 - 1e-6);
            QVERIFY(spans[stages[1]].second > 0.9);
        }
        // The stage text belongs to a running conversion, so it has to be empty again once the
        // task is completed.
        QVERIFY(job->stage.isEmpty());
        QCOMPARE(leftovers(), QStringList());
    }

    // Inputs on which the analysis pass and the encode would otherwise see different frames: a
    // clip whose frame rate changes, and one whose video starts after its sound. Each encoder
    // that has two passes lands its size target; a bitrate in two passes converts too.
    void twoPassOnAwkwardInputs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<bool>("bitrate"); // a bitrate instead of a size target
        // Two inputs with four rows each, eight conversions in all.
        for (const char *input : {"variable", "late"}) {
            QTest::addRow("%s, H.264", input) << input << VideoCodec::h264 << false;
            QTest::addRow("%s, H.265", input) << input << VideoCodec::h265 << false;
            QTest::addRow("%s, VP9", input) << input << VideoCodec::vp9 << false;
            QTest::addRow("%s, H.264 at 300 kbit/s", input) << input << VideoCodec::h264 << true;
        }
    }

    void twoPassOnAwkwardInputs()
    {
        QFETCH(QString, input);
        QFETCH(VideoCodec, codec);
        QFETCH(bool, bitrate);
        // Each clip is made once and then shared by the four rows that name it.
        if (!m_awkward.contains(input))
            m_awkward.insert(input,
                             input == QLatin1String("variable") ? m_media->variableRate() : m_media->lateVideo());
        const QString path = m_awkward.value(input);
        // The 5 % window around 0.4 MB runs from 380,000 to 420,000 bytes.
        constexpr double kMegabytes = 0.4;
        ConvertSettings settings = sizeTargetSettings(kMegabytes, true);
        settings.videoSettings->codec = codec;
        // Switching the mode is what matters here: the size target stays in the settings, but the
        // size of the result is no longer checked. The bitrate is in bits per second, so 300'000
        // is the 300 kbit/s of the row name.
        if (bitrate) {
            settings.videoSettings->qualityMode = QualityMode::bitrate;
            settings.videoSettings->bitrate = 300'000;
        }
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(path, out(QStringLiteral("awkward.mp4")), settings, probeFile(path));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd(std::chrono::seconds{300}));
        QVERIFY2(job->status == TaskStatus::completed, qPrintable(job->errorMessage.value_or(QString())));
        if (!bitrate) {
            const double size = static_cast<double>(QFileInfo(job->outputPath).size());
            QVERIFY2(std::abs(size / (kMegabytes * 1e6) - 1.0) <= 0.05,
                     qPrintable(QStringLiteral("%1 bytes; %2").arg(size).arg(joined(job->notes))));
        }
        // All rows write to awkward.mp4, so the file is removed to keep a later row from measuring
        // an earlier result.
        QFile::remove(job->outputPath);
        QCOMPARE(leftovers(), QStringList());
    }

    // The target is 100,000 bytes and the sound takes 64,000 of them, which leaves 36,000 bytes,
    // or 36 kbit/s, for the picture. The conversion still has to complete; the note is what tells
    // the user that the target was out of reach.
    void sizeTargetTooSmallForTheLengthSaysSo()
    {
        // The audio alone (64 kbit/s for 8 s) is more than half the target: no video rate fits.
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(m_grainy, out(QStringLiteral("tiny.mp4")),
                                                 sizeTargetSettings(0.1, false), m_grainyInfo);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd(std::chrono::seconds{300}));
        QCOMPARE(job->status, TaskStatus::completed);
        // 110,000 bytes is 10 % over the target, twice the deviation that counts as landing in the
        // other tests.
        QVERIFY2(QFileInfo(job->outputPath).size() > 110'000, "the floor rate overshoots");
        QVERIFY2(joined(job->notes).contains(QStringLiteral("이 길이에는 목표가 너무 작아")),
                 qPrintable(joined(job->notes)));
    }

    // Runs the email preset unchanged, with its 10 MB target. The target has to act as a ceiling
    // and not as a size to fill.
    void simpleClipStaysAsSmallAsCrfMakesIt()
    {
        const QString simple = m_media->videoWithAudio(QStringLiteral("simple.mp4"), 1.0);
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(simple, out(QStringLiteral("simple.mp4")),
                                                 toSettings(ConvertPreset::email), probeFile(simple));
        // The arguments are looked at before the run: -crf chooses the quality and -maxrate only
        // limits it, so an easy clip can end far below the ceiling.
        const QStringList args = FFmpegWrapper::buildArguments(*job);
        QVERIFY(args.contains(QStringLiteral("-maxrate")));
        QVERIFY(args.contains(QStringLiteral("-crf")));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::completed);
        // 10 MB spread over one second would be ten megabytes; CRF makes a few dozen kilobytes,
        // and no second attempt blows it up to the target.
        QVERIFY(QFileInfo(job->outputPath).size() < 300'000);
        QVERIFY2(joined(job->notes).contains(QStringLiteral("CRF 23 화질에 이 크기면 충분해")),
                 qPrintable(joined(job->notes)));
    }

    void missedTargetIsEncodedOnceMore_data()
    {
        QTest::addColumn<QString>("second"); // what the second attempt writes: "right", "nothing", "bigger"
        QTest::newRow("the second attempt lands") << "right";
        QTest::newRow("the second attempt fails, the first result stays") << "nothing";
        QTest::newRow("the second attempt lands farther off, the first result stays") << "bigger";
    }

    // A stand-in FFmpeg writes a file far over the target on the first attempt and, on the
    // second (two passes), one of exactly the target's size, nothing, or one farther off still
    // (as x264's two passes with many frame threads can).
    void missedTargetIsEncodedOnceMore()
    {
        QFETCH(QString, second);
        const bool secondSucceeds = second == QLatin1String("right");
        const QString big = m_grainy;
        const QString right = m_media->videoWithAudio(QStringLiteral("right8.mp4"), 8.0);
        const MediaInfo info = probeFile(big);
        const QString output = out(QStringLiteral("again-%1.mp4").arg(second));
        const QString retry = QFileInfo(output).dir().filePath(QLatin1Char('.') + QFileInfo(output).completeBaseName()
                                                               + QStringLiteral(".retry.mp4"));
        QString secondAction = QStringLiteral("exit:1");
        if (second == QLatin1String("right"))
            secondAction = QStringLiteral("copy:%1|%2").arg(right, retry);
        else if (second == QLatin1String("bigger"))
            secondAction = QStringLiteral("copy:%1|%2").arg(m_media->grainy(QStringLiteral("bigger.mp4"), 12.0), retry);
        FakeTool ffmpeg(
            QStringLiteral("argsfile:%1\n"
                           "ifarg:null:exit:0\n"
                           "ifarg:-maxrate:copy:%2|%3\n"
                           "ifarg:-maxrate:exit:0\n"
                           "%4\n"
                           "exit:0\n")
                .arg(QFileInfo(output).dir().filePath(QStringLiteral("args.txt")), big, output, secondAction));
        const double target = static_cast<double>(QFileInfo(right).size()) / 1e6;
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(big, output, sizeTargetSettings(target, false), info);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::completed);
        QCOMPARE(job->outputPath, output);
        const QStringList lastArguments = [&] {
            QFile file(QFileInfo(output).dir().filePath(QStringLiteral("args.txt")));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))
                                                  : QStringList();
        }();
        QVERIFY2(lastArguments.contains(QStringLiteral("-pass")), qPrintable(lastArguments.join(' ')));
        QVERIFY(lastArguments.contains(retry));
        QCOMPARE(QFileInfo(output).size(), QFileInfo(secondSucceeds ? right : big).size());
        const QString notes = joined(job->notes);
        if (secondSucceeds)
            QVERIFY2(notes.contains(QStringLiteral("(+0.0 %)")), qPrintable(notes));
        else
            QVERIFY2(notes.contains(QStringLiteral("목표보다 큽니다")), qPrintable(notes));
        QCOMPARE(leftovers(), QStringList());
    }

    // The stand-in answers no encoder listing, so no trial judges the hardware encoder: it is
    // started, fails as a missing driver does, and the software encoder takes over.
    void hardwareEncoderThatCannotStartFallsBackToSoftware()
    {
        const QString source = m_media->videoWithAudio(QStringLiteral("hw.mp4"), 1.0);
        const QString output = out(QStringLiteral("hw.mp4"));
        // Any run that names h264_nvenc prints the two driver messages and exits with 1; any other
        // run copies the source to the output. The doubled backslash leaves a literal \n inside
        // the message text, while a plain \n ends the directive.
        FakeTool ffmpeg(
            QStringLiteral("argsfile:%1\n"
                           "ifarg:h264_nvenc:err:[h264_nvenc @ 0x5581] Cannot load libcuda.so.1\\n\n"
                           "ifarg:h264_nvenc:err:Error initializing output stream 0:0 -- Error while opening "
                           "encoder for output stream #0:0\\n\n"
                           "ifarg:h264_nvenc:exit:1\n"
                           "copy:%2|%3\n"
                           "exit:0\n")
                .arg(m_dir.filePath(QStringLiteral("hw-args.txt")), source, output));
        ConvertSettings settings = toSettings(ConvertPreset::smartphone);
        settings.videoSettings->hwAccel = HardwareAccel::nvenc;
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(source, output, settings, probeFile(source));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::completed);
        QFile args(m_dir.filePath(QStringLiteral("hw-args.txt")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The recorded arguments must name libx264, which shows that a software run followed the
        // failed one.
        QVERIFY(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n')).contains(QStringLiteral("libx264")));
        const QString notes = joined(job->notes);
        QVERIFY2(
            notes.startsWith(QStringLiteral("하드웨어 인코더(h264_nvenc)를 쓸 수 없어 소프트웨어 인코더(libx264)를 "
                                            "사용했습니다.")),
            qPrintable(notes));
        // The failed hardware start is an inner step: listeners must not see a failed state for a
        // task that goes on to complete.
        QCOMPARE(recorder.count(TaskStatus::failed), 0);
    }

    // With the real FFmpeg: an accelerator whose trial encode fails on this machine is not
    // refused; the software encoder converts, and the task says why.
    void acceleratorFailingItsTrialConvertsInSoftware()
    {
        FFmpegWrapper wrapper;
        waitForTask(wrapper.initialize());
        // An empty optional means the encoder works here, and then there is no fallback to
        // observe. The wrapper is initialized before its detector is asked.
        const auto reason = waitForTask(wrapper.hardwareDetector().unusableReason(QStringLiteral("h264_nvenc")));
        if (!reason)
            QSKIP("this machine encodes with NVENC");
        const QString source = m_media->videoWithAudio(QStringLiteral("trial.mp4"), 1.0);
        ConvertSettings settings = toSettings(ConvertPreset::smartphone);
        settings.videoSettings->hwAccel = HardwareAccel::nvenc;
        auto job = std::make_shared<ConvertTask>(source, out(QStringLiteral("trial.mp4")), settings, probeFile(source));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::completed);
        // NVENC would produce h264 as well, so the codec only shows that the output is usable
        // video. The note checked next is what names the software encoder.
        QCOMPARE(probeFile(job->outputPath).video->codecName, QStringLiteral("h264"));
        QVERIFY2(joined(job->notes).contains(QStringLiteral("소프트웨어 인코더(libx264)")),
                 qPrintable(joined(job->notes)));
    }
};

// Runs with a QCoreApplication, which gives the event loop without needing a display. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEncodeAttempts)
#include "tst_encode_attempts.moc"
