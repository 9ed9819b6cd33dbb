#include "base/platform/tool_search.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/process/platform_paths.h"
#include "standin_tool.h"
#include "tool_environment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The head of a real "ffmpeg -encoders" listing: a legend whose lines have two or more
// words, then the separator.
const QString kEncoderHead = QStringLiteral("Encoders:\n"
                                            " V..... = Video\n"
                                            " A..... = Audio\n"
                                            " S..... = Subtitle\n"
                                            " .F.... = Frame-level multithreading\n"
                                            " ..S... = Slice-level multithreading\n"
                                            " ...X.. = Codec is experimental\n"
                                            " ....B. = Supports draw_horiz_band\n"
                                            " .....D = Supports direct rendering method 1\n"
                                            " ------\n");

// Escapes text for an "out:" command of the stand-in: one script line, no real newlines.
QString asStandinOutput(const QString &text)
{
    // Backslashes go first because the next replacement adds new ones. A line break becomes a
    // backslash and an n; in the other order that backslash would be doubled and no longer read as
    // part of a line break.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("out:") + escaped;
}

// Built from kEncoderHead during static initialisation, so it has to stay below it. It holds four
// codecs: one NVENC, one QSV and two without hardware. Tests below compare these names, their
// order and their number.
const QString kEncoders = kEncoderHead
    + QStringLiteral(" V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)\n"
                     " V....D h264_nvenc           NVIDIA NVENC H.264 encoder (codec h264)\n"
                     " V..... hevc_qsv             HEVC (Intel Quick Sync Video acceleration) (codec hevc)\n"
                     " A..... aac                  AAC (Advanced Audio Coding)\n");

// h264_cuvid is the entry that sets hasNvdec; plain h264 sets nothing. The dashes are needed even
// after this short legend, since the parser returns nothing without them.
const QString kDecoders = QStringLiteral("Decoders:\n"
                                         " V..... = Video\n"
                                         " ------\n"
                                         " V....D h264                 H.264 / AVC\n"
                                         " V..... h264_cuvid           Nvidia CUVID H264 decoder (codec h264)\n");

} // namespace

// Qt Test runs the private slots in declaration order. For a test with a matching _data slot it
// calls that slot first and then the test once for each row. Each test that detects creates its
// own detectors, so a stored result cannot pass from one test to the next inside an object.
class TestHardwareDetection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected names are the second column of the lines that follow the first line with
    // dashes, in listing order.
    void parsesCodecLists_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("legend skipped, second column taken")
            << kEncoders << QStringList{"libx264", "h264_nvenc", "hevc_qsv", "aac"};
        // Without the dashes the legend cannot be told from the codecs, so even well-formed codec
        // lines yield nothing.
        QTest::newRow("no separator: nothing") << QStringLiteral(" V....D libx264    libx264 H.264\n"
                                                                 " A..... aac        AAC\n")
                                               << QStringList{};
        QTest::newRow("empty output") << QString() << QStringList{};
        // A line with a single word has no second column: " lonely" is dropped, while " V.....
        // mpeg4   MPEG-4 video" gives mpeg4.
        QTest::newRow("single words and blank lines ignored")
            << QStringLiteral(" ------\n\n   \n lonely\n V..... mpeg4   MPEG-4 video\n\n") << QStringList{"mpeg4"};
        // The dashes count even between other words, so the first line already ends the head. The
        // later " ------" line is then just a single word and is dropped, and reading goes on to
        // pcm_s16le.
        QTest::newRow("only the first separator counts")
            << QStringLiteral("head ------ here\n V..... rawvideo raw video\n ------\n A..... pcm_s16le PCM\n")
            << QStringList{"rawvideo", "pcm_s16le"};
        // Tabs split columns as spaces do, so the second line gives libx265. The separator is
        // still found with a carriage return behind it.
        QTest::newRow("CRLF line ends and tabs")
            << QStringLiteral(" ------\r\n V.....\tlibx265\tHEVC\r\n A..... flac  FLAC\r\n")
            << QStringList{"libx265", "flac"};
        QTest::newRow("separator on the last line") << QStringLiteral(" V..... = Video\n ------") << QStringList{};
    }

    void parsesCodecLists()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(HardwareAccelerationDetector::parseCodecList(output), expected);
    }

    // Encoder names decide five of the flags and decoder names decide NVDEC alone. The codec part
    // of the name does not matter: h264_nvenc and hevc_nvenc both mean NVENC.
    void flagsAndTextForm_data()
    {
        QTest::addColumn<QStringList>("encoders");
        QTest::addColumn<QStringList>("decoders");
        QTest::addColumn<QString>("flags"); // letters of the set flags: N nvenc, D nvdec, Q qsv, A amf, V vt, X vaapi
        QTest::addColumn<QString>("text");

        QTest::newRow("nothing") << QStringList{"libx264", "aac"} << QStringList{"h264"} << ""
                                 << "HardwareCapabilities(none)";
        QTest::newRow("nvenc and qsv") << QStringList{"h264_nvenc", "hevc_qsv"} << QStringList{} << "NQ"
                                       << "HardwareCapabilities(NVENC, QSV)";
        // h264_cuvid sets hasNvdec, yet the text names encoder families only, so NVDEC by itself
        // prints "none".
        QTest::newRow("NVDEC is never listed") << QStringList{"libx264"} << QStringList{"h264_cuvid"} << "D"
                                               << "HardwareCapabilities(none)";
        // The encoders are given in the reverse of the printed order, so this row fails if the
        // text simply follows the list.
        QTest::newRow("all families in fixed order")
            << QStringList{"h264_vaapi", "h264_videotoolbox", "h264_amf", "av1_qsv", "hevc_nvenc"}
            << QStringList{"hevc_cuvid"} << "NDQAVX"
            << "HardwareCapabilities(NVENC, QSV, AMF, VideoToolbox, VA-API)";
        QTest::newRow("VA-API alone") << QStringList{"vp9_vaapi"} << QStringList{} << "X"
                                      << "HardwareCapabilities(VA-API)";
        // Each test looks at its own list only.
        QTest::newRow("lists not mixed up") << QStringList{"h264_cuvid"} << QStringList{"h264_nvenc", "hevc_qsv"} << ""
                                            << "HardwareCapabilities(none)";
    }

    void flagsAndTextForm()
    {
        QFETCH(QStringList, encoders);
        QFETCH(QStringList, decoders);
        QFETCH(QString, flags);
        QFETCH(QString, text);
        const HardwareCapabilities caps = HardwareCapabilities::fromLists(encoders, decoders);
        // Each flag is compared with the presence of its letter, so a row also fails when a flag
        // is set that the row does not name.
        QCOMPARE(caps.hasNvenc, flags.contains('N'));
        QCOMPARE(caps.hasNvdec, flags.contains('D'));
        QCOMPARE(caps.hasQsv, flags.contains('Q'));
        QCOMPARE(caps.hasAmf, flags.contains('A'));
        QCOMPARE(caps.hasVideoToolbox, flags.contains('V'));
        QCOMPARE(caps.hasVaapi, flags.contains('X'));
        QCOMPARE(caps.encoders, encoders);
        QCOMPARE(caps.decoders, decoders);
        QCOMPARE(caps.toString(), text);
    }

    void detectsOnceThroughTheTool()
    {
        QTemporaryDir work;
        const QString encoderArgs = work.filePath(QStringLiteral("encoder-args"));
        const QString decoderArgs = work.filePath(QStringLiteral("decoder-args"));
        // The commands that record arguments come before those that print the listings. All four
        // values go through one arg() call, which fills the places in a single pass, so a percent
        // sign inside a path or listing is not taken for another place.
        FakeFFmpeg fake(QStringLiteral("ifarg:-encoders:argsfile:%1\nifarg:-decoders:argsfile:%2\n"
                                       "ifarg:-encoders:%3\nifarg:-decoders:%4")
                            .arg(encoderArgs, decoderArgs, asStandinOutput(kEncoders), asStandinOutput(kDecoders)));

        HardwareAccelerationDetector detector;
        // One detect() runs the tool twice, once for each listing, and derives the flags from
        // both: NVENC and QSV from the encoders, NVDEC from the decoders.
        const HardwareCapabilities first = waitForTask(detector.detect());
        QCOMPARE(first.encoders, (QStringList{"libx264", "h264_nvenc", "hevc_qsv", "aac"}));
        QCOMPARE(first.decoders, (QStringList{"h264", "h264_cuvid"}));
        QVERIFY(first.hasNvenc && first.hasQsv && first.hasNvdec);
        QVERIFY(!first.hasAmf && !first.hasVaapi && !first.hasVideoToolbox);
        QVERIFY(detector.capabilities());

        // The files hold one argument per line, so the comparison fixes the order too and fails on
        // an extra argument. Each file is then removed, so that finding it again would prove
        // another run.
        for (const auto &[file, expected] : {std::pair{encoderArgs, QStringLiteral("-hide_banner\n-encoders\n")},
                                             std::pair{decoderArgs, QStringLiteral("-hide_banner\n-decoders\n")}}) {
            QFile args(file);
            QVERIFY2(args.open(QIODevice::ReadOnly), qPrintable(file));
            QCOMPARE(QString::fromUtf8(args.readAll()), expected);
            // Windows does not let an open file be removed, so it is closed first.
            args.close();
            QVERIFY(QFile::remove(file));
        }

        // The same detector is asked again and must answer from the result it stored, without
        // starting a process.
        const HardwareCapabilities second = waitForTask(detector.detect());
        QVERIFY2(!QFile::exists(encoderArgs) && !QFile::exists(decoderArgs), "a second detect() ran FFmpeg again");
        QCOMPARE(second.encoders, first.encoders);
        QCOMPARE(second.decoders, first.decoders);
        QCOMPARE(second.toString(), QStringLiteral("HardwareCapabilities(NVENC, QSV)"));
    }

    void failedEncoderListingKeepsDecoders()
    {
        // Only the encoder listing fails, with an error text and exit code 1. The two listings are
        // judged separately: the failed one becomes an empty list, and NVDEC is still found from
        // the other.
        FakeFFmpeg fake(QStringLiteral("ifarg:-encoders:err:Unrecognized option\nifarg:-encoders:exit:1\n")
                        + QStringLiteral("ifarg:-decoders:") + asStandinOutput(kDecoders));
        HardwareAccelerationDetector detector;
        const HardwareCapabilities caps = waitForTask(detector.detect());
        QVERIFY(caps.encoders.isEmpty());
        QVERIFY(!caps.hasNvenc);
        QCOMPARE(caps.decoders, (QStringList{"h264", "h264_cuvid"}));
        QVERIFY(caps.hasNvdec);
    }

    // Output before a failing exit is not to be trusted as a list.
    void failedListingIgnoresItsOutput()
    {
        // These commands have no ifarg condition, so both listings print a complete codec list and
        // then exit with 1.
        FakeFFmpeg fake(asStandinOutput(kEncoders) + QStringLiteral("\nexit:1"));
        HardwareAccelerationDetector detector;
        const HardwareCapabilities caps = waitForTask(detector.detect());
        QVERIFY(caps.encoders.isEmpty());
        QVERIFY(caps.decoders.isEmpty());
        QCOMPARE(caps.toString(), QStringLiteral("HardwareCapabilities(none)"));
    }

    // A detector that finds no FFmpeg returns empty capabilities and leaves capabilities() without
    // a value. That missing value lets the same detector succeed later.
    void withoutFFmpegNothingIsStored()
    {
        HardwareAccelerationDetector detector;
        HardwareCapabilities missing;
        HardwareCapabilities found;
        bool storedWhileMissing = false;
        {
            NoTools noTools;
            missing = waitForTask(detector.detect());
            // Has to be read between the two calls, because the second detect() fills the store.
            storedWhileMissing = detector.capabilities().has_value();

            // FFmpeg appears (installed later): the next call must look again.
            FakeTool fake(QStringLiteral("ifarg:-encoders:") + asStandinOutput(kEncoders));
            found = waitForTask(detector.detect());
        }

        QVERIFY(missing.encoders.isEmpty() && missing.decoders.isEmpty());
        QVERIFY(!missing.hasNvenc && !missing.hasNvdec && !missing.hasQsv && !missing.hasAmf && !missing.hasVideoToolbox
                && !missing.hasVaapi);
        QVERIFY(!storedWhileMissing);
        QVERIFY(found.hasNvenc);
        QCOMPARE(found.encoders.size(), 4);
        QVERIFY(detector.capabilities());
    }

    // An accelerator built into FFmpeg is offered only when a one-frame trial works here; the
    // trials are kept in the data folder, so a second start runs none of them.
    void acceleratorsAreTriedOnceAndRemembered()
    {
        QTemporaryDir appData;
        const QByteArray savedAppData = qgetenv("APPDATA");
        // Remembered trials live below this folder. An empty one makes the first run try the
        // encoders and keeps the results out of the user's own data.
        qputenv("APPDATA", appData.path().toUtf8());
        QTemporaryDir work;
        const QString trialRuns = work.filePath(QStringLiteral("trial-runs"));
        const QString vaapiTrial = work.filePath(QStringLiteral("vaapi-trial"));
        const QString encoders = kEncoderHead
            + QStringLiteral(" V....D libx264 libx264 H.264\n"
                             " V....D h264_nvenc NVIDIA NVENC H.264 encoder\n"
                             " V..... h264_qsv H.264 (Intel Quick Sync Video acceleration)\n"
                             " V....D h264_vaapi H.264/AVC (VAAPI)\n");
        // The listing call ends at its own exit:0, ahead of the commands meant for trials. The
        // closing exit:0 lets h264_qsv, which has no failing command, pass its trial. Here arg()
        // applies to the last literal only, so the encoder listing is not searched for places to
        // fill.
        FakeFFmpeg fake(QStringLiteral("ifarg:-encoders:") + asStandinOutput(encoders)
                        + QStringLiteral("\nifarg:-encoders:exit:0\n"
                                         "ifarg:null:argsfile:%1\n"
                                         "ifarg:h264_vaapi:argsfile:%2\n"
                                         "ifarg:h264_vaapi:err:Failed to open VAAPI device\n"
                                         "ifarg:h264_vaapi:exit:1\n"
                                         "ifarg:h264_nvenc:err:[h264_nvenc @ 0x1] No capable devices found\n"
                                         "ifarg:h264_nvenc:exit:1\n"
                                         "exit:0")
                              .arg(trialRuns, vaapiTrial));

        // Kept outside the block so that it outlives the first detector, whose end stands for the
        // program closing.
        QHash<HardwareAccel, QString> first;
        {
            HardwareAccelerationDetector detector;
            QSignalSpy verified(&detector, &HardwareAccelerationDetector::acceleratorsVerified);
            first = waitForTask(detector.verifyAccelerators());
            QCOMPARE(verified.size(), 1);
            QCOMPARE(detector.acceleratorProblems(), std::optional(first));
        }
        // This system's accelerators only: AMF and VideoToolbox are not tried on Linux.
        QCOMPARE(QSet<HardwareAccel>(first.keyBegin(), first.keyEnd()),
                 (QSet<HardwareAccel>{HardwareAccel::nvenc, HardwareAccel::vaapi}));
        // The map holds accelerators that failed, each with a reason that includes FFmpeg's own
        // error line. QSV passed, so it has no entry.
        QVERIFY2(first.value(HardwareAccel::nvenc).contains(QLatin1String("No capable devices found")),
                 qPrintable(first.value(HardwareAccel::nvenc)));
        QVERIFY2(first.value(HardwareAccel::vaapi).contains(QLatin1String("Failed to open VAAPI device")),
                 qPrintable(first.value(HardwareAccel::vaapi)));
        // VA-API is tried as a conversion would run it: on the render device, frames uploaded.
        QFile trial(vaapiTrial);
        QVERIFY(trial.open(QIODevice::ReadOnly));
        const QString vaapiArguments = QString::fromUtf8(trial.readAll());
        QVERIFY2(vaapiArguments.contains(QLatin1String("-vaapi_device")), qPrintable(vaapiArguments));
        QVERIFY2(vaapiArguments.contains(QLatin1String("format=nv12,hwupload")), qPrintable(vaapiArguments));
        QVERIFY(QFile::exists(trialRuns)); // the trials ran
        // Removed so that a new file could come only from another trial.
        QVERIFY(QFile::remove(trialRuns));

        // A new detector has nothing in memory, so an equal result has to come from the data
        // folder. The comparison covers the error texts as well as the keys.
        HardwareAccelerationDetector again;
        QCOMPARE(waitForTask(again.verifyAccelerators()), first);
        QVERIFY2(!QFile::exists(trialRuns), "a second start tried the encoders again");
        qputenv("APPDATA", savedAppData);
    }

    // A trial that runs out of time (a driver still waking up) makes the accelerator unusable
    // for this run only: the next start tries it again, while a refusal stays remembered.
    void timedOutTrialIsTriedAgainLater()
    {
        QTemporaryDir appData;
        const QByteArray savedAppData = qgetenv("APPDATA");
        qputenv("APPDATA", appData.path().toUtf8());
        QTemporaryDir work;
        const QString qsvRuns = work.filePath(QStringLiteral("qsv-runs"));
        const QString nvencRuns = work.filePath(QStringLiteral("nvenc-runs"));
        const QString encoders = kEncoderHead
            + QStringLiteral(" V....D h264_nvenc NVIDIA NVENC H.264 encoder\n"
                             " V..... h264_qsv H.264 (Intel Quick Sync Video acceleration)\n");
        // The QSV trial records its arguments before it sleeps, so the file exists even though the
        // trial is cut off. It sleeps 5000 ms against a limit of 300 ms, while the NVENC trial is
        // refused at once.
        FakeFFmpeg fake(QStringLiteral("ifarg:-encoders:") + asStandinOutput(encoders)
                        + QStringLiteral("\nifarg:-encoders:exit:0\n"
                                         "ifarg:h264_qsv:argsfile:%1\n"
                                         "ifarg:h264_qsv:sleep:5000\n"
                                         "ifarg:h264_nvenc:argsfile:%2\n"
                                         "ifarg:h264_nvenc:err:No capable devices found\n"
                                         "ifarg:h264_nvenc:exit:1\n"
                                         "exit:0")
                              .arg(qsvRuns, nvencRuns));
        QList<bool> qsvTried;
        QList<bool> nvencTried;
        // Each pass is one program start: a new detector with the same data folder.
        for (int start = 0; start < 2; ++start) {
            HardwareAccelerationDetector detector;
            detector.setTrialTimeout(std::chrono::milliseconds{300});
            const auto problems = waitForTask(detector.verifyAccelerators());
            QVERIFY(problems.contains(HardwareAccel::qsv));
            QVERIFY(problems.value(HardwareAccel::nvenc).contains(QLatin1String("No capable devices found")));
            // remove() returns true only if the file was there, so it tells whether this start ran
            // the trial and also clears the file for the next one.
            qsvTried << QFile::remove(qsvRuns);
            nvencTried << QFile::remove(nvencRuns);
        }
        // Put back before the last two comparisons, because a failing QCOMPARE returns from the
        // function.
        qputenv("APPDATA", savedAppData);
        QCOMPARE(qsvTried, (QList<bool>{true, true}));
        QCOMPARE(nvencTried, (QList<bool>{true, false}));
    }

    // Needs a real FFmpeg on the machine, built with libx264. It checks that the parser copes with
    // a real listing, not just with the samples above.
    void detectsWithTheInstalledFFmpeg()
    {
        PlatformPaths::clearToolCache();
        HardwareAccelerationDetector detector;
        const HardwareCapabilities caps = waitForTask(detector.detect());
        QVERIFY(caps.encoders.contains(QStringLiteral("libx264")));
        QVERIFY(caps.decoders.contains(QStringLiteral("h264")));
        // The legend ("V..... = Video") would add "=" if it were read as codecs.
        QVERIFY(!caps.encoders.contains(QStringLiteral("=")));
        QVERIFY(!caps.decoders.contains(QStringLiteral("=")));
    }
};

// Creates a QCoreApplication without a GUI, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestHardwareDetection)
#include "tst_hardware_detection.moc"
