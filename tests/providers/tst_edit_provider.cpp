#include "core/ffmpeg/ffmpeg_wrapper.h"
#include "core/ffmpeg/ffprobe_wrapper.h"
#include "core/process/platform_paths.h"
#include "core/process/process_manager.h"
#include "core/support/wait_for_task.h"
#include "media_fixtures.h"
#include "providers/edit_provider.h"
#include "services/edit_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace std::chrono_literals;
using TaskPtr = EditProvider::TaskPtr;
using Action = std::function<void(EditProvider &)>;
using Check = std::function<bool(const EditProvider &)>;
using Execute = std::function<QCoro::Task<TaskPtr>(EditProvider &)>;

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Execute)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
constexpr qint64 kStamp = 1700000000123;

std::chrono::microseconds probedDuration(const QString &path)
{
    ProcessManager runner;
    FFprobeWrapper probe(runner);
    return waitForTask(probe.probe(path)).duration;
}
} // namespace

class TestEditProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_savedAppData;
    std::unique_ptr<MediaFixtures> m_media;
    QString m_clip; // two seconds
    QString m_other; // one second
    std::unique_ptr<FFmpegWrapper> m_ffmpeg;
    std::unique_ptr<EditService> m_service;

private Q_SLOTS:
    void initTestCase()
    {
        m_savedAppData = qgetenv("APPDATA");
        qputenv("APPDATA", m_dir.filePath(QStringLiteral("appdata")).toUtf8());
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_clip = m_media->videoWithAudio(QStringLiteral("clip.mp4"), 2.0);
        m_other = m_media->videoWithAudio(QStringLiteral("other.mp4"), 1.0);
        m_ffmpeg = std::make_unique<FFmpegWrapper>();
        m_service = std::make_unique<EditService>(*m_ffmpeg);
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_ffmpeg.reset();
        qputenv("APPDATA", m_savedAppData);
    }

    void init() { PlatformPaths::clearToolCache(); }

    void defaults()
    {
        EditProvider edit(*m_service);
        QCOMPARE(edit.currentFile(), std::nullopt);
        QCOMPARE(edit.trimStart(), 0us);
        QCOMPARE(edit.trimEnd(), 0us);
        QCOMPARE(edit.trimMode(), TrimMode::lossless);
        QCOMPARE(edit.rotateAngle(), RotateAngle::cw90);
        QCOMPARE(edit.flipDirection(), FlipDirection::horizontal);
        QCOMPARE(edit.speedMultiplier(), 1.0);
        QCOMPARE(edit.targetWidth(), 1920);
        QCOMPARE(edit.targetHeight(), 1080);
        QCOMPARE(edit.maintainAspectRatio(), true);
        QCOMPARE(edit.mergeFiles(), QStringList());
        QVERIFY(!edit.lastResult());
    }

    void everySetterNotifiesOnce_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Check>("check");
        // The first rows store the value that is already there: listeners hear of it anyway.
        QTest::newRow("same file (none)") << Action([](EditProvider &e) { e.setCurrentFile(std::nullopt); })
                                          << Check([](const EditProvider &e) { return !e.currentFile(); });
        QTest::newRow("same trim start") << Action([](EditProvider &e) { e.setTrimStart(0us); })
                                         << Check([](const EditProvider &e) { return e.trimStart() == 0us; });
        QTest::newRow("same trim end") << Action([](EditProvider &e) { e.setTrimEnd(0us); })
                                       << Check([](const EditProvider &e) { return e.trimEnd() == 0us; });
        QTest::newRow("same trim mode") << Action([](EditProvider &e) {
            e.setTrimMode(TrimMode::lossless);
        }) << Check([](const EditProvider &e) { return e.trimMode() == TrimMode::lossless; });
        QTest::newRow("same angle") << Action([](EditProvider &e) {
            e.setRotateAngle(RotateAngle::cw90);
        }) << Check([](const EditProvider &e) { return e.rotateAngle() == RotateAngle::cw90; });
        QTest::newRow("same direction") << Action([](EditProvider &e) {
            e.setFlipDirection(FlipDirection::horizontal);
        }) << Check([](const EditProvider &e) { return e.flipDirection() == FlipDirection::horizontal; });
        QTest::newRow("same speed") << Action([](EditProvider &e) { e.setSpeedMultiplier(1.0); })
                                    << Check([](const EditProvider &e) { return e.speedMultiplier() == 1.0; });
        QTest::newRow("same size") << Action([](EditProvider &e) {
            e.setTargetResolution(1920, 1080);
        }) << Check([](const EditProvider &e) { return e.targetWidth() == 1920 && e.targetHeight() == 1080; });
        QTest::newRow("same aspect flag") << Action([](EditProvider &e) { e.setMaintainAspectRatio(true); })
                                          << Check([](const EditProvider &e) { return e.maintainAspectRatio(); });
        QTest::newRow("remove a file not in the list")
            << Action([](EditProvider &e) { e.removeMergeFile(QStringLiteral("/nowhere.mp4")); })
            << Check([](const EditProvider &e) { return e.mergeFiles().isEmpty(); });

        // Values are stored as given: no range checks besides the speed clamp.
        QTest::newRow("a file") << Action([](EditProvider &e) {
            e.setCurrentFile(QStringLiteral("/v/a.mp4"));
        }) << Check([](const EditProvider &e) { return e.currentFile() == QStringLiteral("/v/a.mp4"); });
        QTest::newRow("negative trim start") << Action([](EditProvider &e) { e.setTrimStart(-5s); })
                                             << Check([](const EditProvider &e) { return e.trimStart() == -5s; });
        QTest::newRow("trim end") << Action([](EditProvider &e) { e.setTrimEnd(90min); })
                                  << Check([](const EditProvider &e) { return e.trimEnd() == 90min; });
        QTest::newRow("precise") << Action([](EditProvider &e) { e.setTrimMode(TrimMode::precise); })
                                 << Check([](const EditProvider &e) { return e.trimMode() == TrimMode::precise; });
        QTest::newRow("ccw90") << Action([](EditProvider &e) { e.setRotateAngle(RotateAngle::ccw90); })
                               << Check([](const EditProvider &e) { return e.rotateAngle() == RotateAngle::ccw90; });
        QTest::newRow("both") << Action([](EditProvider &e) { e.setFlipDirection(FlipDirection::both); })
                              << Check([](const EditProvider &e) { return e.flipDirection() == FlipDirection::both; });
        QTest::newRow("zero and negative size")
            << Action([](EditProvider &e) { e.setTargetResolution(0, -2); })
            << Check([](const EditProvider &e) { return e.targetWidth() == 0 && e.targetHeight() == -2; });
        QTest::newRow("stretch") << Action([](EditProvider &e) { e.setMaintainAspectRatio(false); })
                                 << Check([](const EditProvider &e) { return !e.maintainAspectRatio(); });
        QTest::newRow("add a file") << Action([](EditProvider &e) {
            e.addMergeFile(QStringLiteral("/v/a.mp4"));
        }) << Check([](const EditProvider &e) { return e.mergeFiles() == QStringList{QStringLiteral("/v/a.mp4")}; });
    }

    void everySetterNotifiesOnce()
    {
        QFETCH(Action, action);
        QFETCH(Check, check);
        EditProvider edit(*m_service);
        QSignalSpy changed(&edit, &EditProvider::changed);
        action(edit);
        QCOMPARE(changed.count(), 1);
        QVERIFY(check(edit));
    }

    void choosingAFileResetsOnlyTheTrimRange_data()
    {
        QTest::addColumn<std::optional<QString>>("nextFile");
        QTest::newRow("the same file again") << std::optional<QString>(QStringLiteral("/v/a.mp4"));
        QTest::newRow("another file") << std::optional<QString>(QStringLiteral("/v/b.mp4"));
        QTest::newRow("no file") << std::optional<QString>();
    }

    void choosingAFileResetsOnlyTheTrimRange()
    {
        QFETCH(std::optional<QString>, nextFile);
        EditProvider edit(*m_service);
        edit.setCurrentFile(QStringLiteral("/v/a.mp4"));
        edit.setTrimStart(3s);
        edit.setTrimEnd(7s);
        edit.setTrimMode(TrimMode::precise);
        edit.setRotateAngle(RotateAngle::cw180);
        edit.setFlipDirection(FlipDirection::vertical);
        edit.setSpeedMultiplier(2.0);
        edit.setTargetResolution(640, 480);
        edit.setMaintainAspectRatio(false);
        edit.addMergeFile(QStringLiteral("/v/m1.mp4"));
        edit.addMergeFile(QStringLiteral("/v/m2.mp4"));

        QSignalSpy changed(&edit, &EditProvider::changed);
        edit.setCurrentFile(nextFile);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit.currentFile(), nextFile);
        QCOMPARE(edit.trimStart(), 0us);
        QCOMPARE(edit.trimEnd(), 0us);
        QCOMPARE(edit.trimMode(), TrimMode::precise);
        QCOMPARE(edit.rotateAngle(), RotateAngle::cw180);
        QCOMPARE(edit.flipDirection(), FlipDirection::vertical);
        QCOMPARE(edit.speedMultiplier(), 2.0);
        QCOMPARE(edit.targetWidth(), 640);
        QCOMPARE(edit.targetHeight(), 480);
        QCOMPARE(edit.maintainAspectRatio(), false);
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/m1.mp4", "/v/m2.mp4"}));
    }

    void speedIsClamped_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("5 -> 4.0") << 5.0 << 4.0;
        QTest::newRow("0.1 -> 0.25") << 0.1 << 0.25;
        QTest::newRow("4.0 kept") << 4.0 << 4.0;
        QTest::newRow("0.25 kept") << 0.25 << 0.25;
        QTest::newRow("1.5 kept") << 1.5 << 1.5;
        QTest::newRow("negative -> 0.25") << -2.0 << 0.25;
        QTest::newRow("infinity -> 4.0") << std::numeric_limits<double>::infinity() << 4.0;
        // Not a number has no place in the range; the service would refuse it later.
        QTest::newRow("NaN -> 1.0") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    }

    void speedIsClamped()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        EditProvider edit(*m_service);
        QSignalSpy changed(&edit, &EditProvider::changed);
        edit.setSpeedMultiplier(given);
        QCOMPARE(edit.speedMultiplier(), stored);
        QCOMPARE(changed.count(), 1);
    }

    void mergeListKeepsEachPathOnce()
    {
        EditProvider edit(*m_service);
        QSignalSpy changed(&edit, &EditProvider::changed);
        edit.addMergeFile(QStringLiteral("/v/a.mp4"));
        edit.addMergeFile(QStringLiteral("/v/b.mp4"));
        QCOMPARE(changed.count(), 2);
        edit.addMergeFile(QStringLiteral("/v/a.mp4"));
        QCOMPARE(changed.count(), 2); // a duplicate is ignored silently
        // Only the exact text counts as the same entry.
        edit.addMergeFile(QStringLiteral("/v/./a.mp4"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/a.mp4", "/v/b.mp4", "/v/./a.mp4"}));

        edit.removeMergeFile(QStringLiteral("/v/a.mp4"));
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/b.mp4", "/v/./a.mp4"}));
        edit.removeMergeFile(QStringLiteral("/v/a.mp4"));
        QCOMPARE(changed.count(), 5); // removing notifies even when nothing was there
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/b.mp4", "/v/./a.mp4"}));
        // A removed path may be added again.
        edit.addMergeFile(QStringLiteral("/v/a.mp4"));
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/b.mp4", "/v/./a.mp4", "/v/a.mp4"}));
    }

    void reorderMergeFiles_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("notifications");
        // The new index counts positions in the list before the move.
        QTest::newRow("first to the end (0, 3)") << 0 << 3 << QStringList{"b", "c", "a"} << 1;
        QTest::newRow("last to the front (2, 0)") << 2 << 0 << QStringList{"c", "a", "b"} << 1;
        QTest::newRow("first after the second (0, 2)") << 0 << 2 << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("middle to the front (1, 0)") << 1 << 0 << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("onto itself (1, 1)") << 1 << 1 << QStringList{"a", "b", "c"} << 1;
        QTest::newRow("just below itself (0, 1)") << 0 << 1 << QStringList{"a", "b", "c"} << 1;
        // Out-of-range positions: a missing entry moves nothing, a target beyond the list
        // means its end or its start.
        QTest::newRow("old index past the end") << 3 << 0 << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("negative old index") << -1 << 0 << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("new index far past the end") << 0 << 10 << QStringList{"b", "c", "a"} << 1;
        QTest::newRow("negative new index") << 2 << -4 << QStringList{"c", "a", "b"} << 1;
    }

    void reorderMergeFiles()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        QFETCH(QStringList, expected);
        QFETCH(int, notifications);
        EditProvider edit(*m_service);
        for (const char *name : {"a", "b", "c"})
            edit.addMergeFile(QString::fromLatin1(name));
        QSignalSpy changed(&edit, &EditProvider::changed);
        edit.reorderMergeFiles(oldIndex, newIndex);
        QCOMPARE(edit.mergeFiles(), expected);
        QCOMPARE(changed.count(), notifications);
    }

    void outputPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        const QString stamp = QString::number(kStamp);
        // The joining separator is always "/", also after a backslash directory.
        QTest::newRow("windows path") << "C:\\Videos\\clip.mp4"
                                      << "trimmed"
                                      << "C:\\Videos/clip_trimmed_" + stamp + ".mp4";
        QTest::newRow("no folder, no extension") << "clip"
                                                 << "speed"
                                                 << "./clip_speed_" + stamp;
        QTest::newRow("posix path") << "/home/u/clip.mov"
                                    << "rotated"
                                    << "/home/u/clip_rotated_" + stamp + ".mov";
        QTest::newRow("two dots: only the last starts the extension") << "/v/clip.final.mkv"
                                                                      << "flipped"
                                                                      << "/v/clip.final_flipped_" + stamp + ".mkv";
        QTest::newRow("relative folder") << "in/clip.mp4"
                                         << "resized"
                                         << "in/clip_resized_" + stamp + ".mp4";
        QTest::newRow("file at the root") << "/clip.mp4"
                                          << "x"
                                          << "/clip_x_" + stamp + ".mp4";
        QTest::newRow("name that is all extension") << "/v/.hidden"
                                                    << "x"
                                                    << "/v/_x_" + stamp + ".hidden";
        // The extension is taken from the last dot of the whole path, so a dotted folder
        // above a file without one ends up inside the "extension".
        QTest::newRow("dot in a folder, none in the name") << "/a.b/c"
                                                           << "x"
                                                           << "/a.b/c_x_" + stamp + ".b/c";
        // The folder is cut at the last "/" even when a "\" follows it.
        QTest::newRow("mixed separators") << "C:\\a/b\\c.mp4"
                                          << "x"
                                          << "C:\\a/c_x_" + stamp + ".mp4";
    }

    void outputPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(EditProvider::generateOutputPath(input, suffix, kStamp), expected);
    }

    void unmetPreconditionsDoNothing_data()
    {
        QTest::addColumn<Action>("setUp");
        QTest::addColumn<Execute>("execute");
        const Action nothing = [](EditProvider &) {};
        const Action file = [this](EditProvider &e) { e.setCurrentFile(m_clip); };
        const Execute trim = [](EditProvider &e) { return e.executeTrim(); };
        const QString mergeOut = m_dir.filePath(QStringLiteral("never_merged.mp4"));
        const Execute merge = [mergeOut](EditProvider &e) { return e.executeMerge(mergeOut); };

        QTest::newRow("trim in a new state (0 is not before 0)") << nothing << trim;
        QTest::newRow("trim with a range but no file") << Action([](EditProvider &e) { e.setTrimEnd(1s); }) << trim;
        QTest::newRow("trim with start equal to end") << Action([this](EditProvider &e) {
            e.setCurrentFile(m_clip);
            e.setTrimStart(1s);
            e.setTrimEnd(1s);
        }) << trim;
        QTest::newRow("trim with start after end") << Action([this](EditProvider &e) {
            e.setCurrentFile(m_clip);
            e.setTrimStart(2s);
            e.setTrimEnd(1s);
        }) << trim;
        QTest::newRow("rotate without a file") << nothing << Execute([](EditProvider &e) { return e.executeRotate(); });
        QTest::newRow("flip without a file") << nothing << Execute([](EditProvider &e) { return e.executeFlip(); });
        QTest::newRow("resize without a file") << nothing << Execute([](EditProvider &e) { return e.executeResize(); });
        QTest::newRow("speed without a file")
            << nothing << Execute([](EditProvider &e) { return e.executeSpeedChange(); });
        QTest::newRow("merge of nothing") << file << merge;
        QTest::newRow("merge of one file") << Action([this](EditProvider &e) {
            e.addMergeFile(m_clip);
            e.addMergeFile(m_clip);
        }) << merge;
    }

    void unmetPreconditionsDoNothing()
    {
        QFETCH(Action, setUp);
        QFETCH(Execute, execute);
        EditProvider edit(*m_service);
        setUp(edit);
        const qsizetype tasksBefore = m_service->tasks().size();
        QSignalSpy changed(&edit, &EditProvider::changed);
        const TaskPtr task = waitForTask(execute(edit));
        QVERIFY(!task);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_service->tasks().size(), tasksBefore);
        QVERIFY(!edit.lastResult());
    }

    void mergeOfTwoRunsAndReports()
    {
        EditProvider edit(*m_service);
        edit.addMergeFile(m_clip);
        edit.addMergeFile(m_other);
        const QString output = m_dir.filePath(QStringLiteral("merged.mp4"));
        TaskPtr seenAtNotification;
        int notifications = 0;
        connect(&edit, &EditProvider::changed, this, [&] {
            ++notifications;
            seenAtNotification = edit.lastResult();
        });
        const TaskPtr task = waitForTask(edit.executeMerge(output));
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QCOMPARE(task->outputPath, output); // the caller's path, unchanged
        QCOMPARE(notifications, 1);
        QCOMPARE(seenAtNotification, task); // listeners see the outcome when they are told
        QCOMPARE(edit.lastResult(), task);
        QVERIFY(std::abs(double(probedDuration(output).count()) / 1e6 - 3.0) < 0.2);
    }

    void aServiceRefusalArrivesThroughTheTask()
    {
        // The service refuses a merge list entry with a line break; the page only awaits the
        // execute call, so the refusal must come with the task, not from the call.
        EditProvider edit(*m_service);
        edit.addMergeFile(m_clip);
        edit.addMergeFile(m_dir.filePath(QStringLiteral("a\nb.mp4")));
        QSignalSpy changed(&edit, &EditProvider::changed);
        std::optional<QCoro::Task<TaskPtr>> pending;
        try {
            pending.emplace(edit.executeMerge(m_dir.filePath(QStringLiteral("never.mp4"))));
        } catch (const std::exception &escaped) {
            QFAIL(qPrintable(QStringLiteral("thrown by the call itself: ") + exceptionText(escaped)));
        }
        QVERIFY_THROWS_EXCEPTION(EditServiceException, waitForTask(std::move(*pending)));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!edit.lastResult());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.mp4"))));
    }

    void trimUsesTheStateAndNamesTheOutput()
    {
        EditProvider edit(*m_service);
        edit.setCurrentFile(m_clip);
        edit.setTrimMode(TrimMode::precise);
        edit.setTrimStart(500ms);
        edit.setTrimEnd(1500ms);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const TaskPtr task = waitForTask(edit.executeTrim());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        const auto match = QRegularExpression(QStringLiteral("^%1/clip_trimmed_(\\d+)\\.mp4$")
                                                  .arg(QRegularExpression::escape(m_media->folder())))
                               .match(task->outputPath);
        QVERIFY2(match.hasMatch(), qPrintable(task->outputPath));
        const qint64 stamp = match.captured(1).toLongLong();
        QVERIFY(stamp >= before && stamp <= after);
        const double length = double(probedDuration(task->outputPath).count()) / 1e6;
        QVERIFY2(std::abs(length - 1.0) < 0.15, qPrintable(QString::number(length)));
        QCOMPARE(edit.lastResult(), task);
    }

    void aRunKeepsTheSettingsItStartedWith()
    {
        EditProvider edit(*m_service);
        edit.setCurrentFile(m_other);
        edit.setRotateAngle(RotateAngle::none);
        auto running = edit.executeRotate();
        // Changed while the first edit waits for FFmpeg.
        edit.setCurrentFile(m_clip);
        edit.setRotateAngle(RotateAngle::cw90);
        const TaskPtr task = waitForTask(std::move(running));
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QVERIFY2(QFileInfo(task->outputPath).fileName().startsWith(QStringLiteral("other_rotated_")),
                 qPrintable(task->outputPath));
        ProcessManager runner;
        FFprobeWrapper probe(runner);
        const MediaInfo info = waitForTask(probe.probe(task->outputPath));
        QVERIFY(info.video);
        QCOMPARE(info.video->width, 320); // not turned
        QVERIFY(std::abs(double(info.duration.count()) / 1e6 - 1.0) < 0.15);
    }
};

QTEST_GUILESS_MAIN(TestEditProvider)
#include "tst_edit_provider.moc"
