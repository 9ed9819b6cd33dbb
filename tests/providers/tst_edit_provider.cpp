/*
 * Exercises EditProvider and TrimPreviewProvider on top of a real EditService, running FFmpeg on
 * short generated clips and reading results back with ffprobe. The clips, the FFmpeg wrapper and
 * the service are made once and shared, while a test that needs provider state builds its own
 * EditProvider, so settings do not leak from one test to the next. Most runs go from setters to an
 * execute call that returns a coroutine task, which waitForTask sees through to its end while the
 * changed signal shows what listeners are told. A check placed directly after a call tests what
 * happens at once; the QTRY macros run the event loop until asynchronous work has landed, so the
 * two are not interchangeable.
 */
#include "base/support/fire_and_forget.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/frame_grabber.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "providers/edit_provider.h"
#include "providers/trim_preview_provider.h"
#include "services/edit_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using TaskPtr = EditProvider::TaskPtr;
using Action = std::function<void(EditProvider &)>;
using Check = std::function<bool(const EditProvider &)>;
using Execute = std::function<QCoro::Task<TaskPtr>(EditProvider &)>;

// Qt Test stores the cells of a data table by meta type, so these types are declared for addColumn
// and QFETCH to carry them. That lets a row hold code to run, not just plain values.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Execute)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A fixed clock reading in milliseconds. Passed to the naming functions or through setClock, it
// lets expected file names be written out in full; its 13 digits also count towards the name
// lengths checked below.
constexpr qint64 kStamp = 1700000000123;

// Measures a finished file with ffprobe instead of relying on what the task reports about itself.
// A failed probe surfaces here as an exception from waitForTask.
std::chrono::microseconds probedDuration(const QString &path)
{
    // Declared before the probe built on it, so it is also destroyed after it.
    ProcessManager runner;
    FFprobeWrapper probe(runner);
    return waitForTask(probe.probe(path)).duration;
}
} // namespace

// Qt Test calls the private slots: a function ending in _data fills the table for the test of the
// same name, which then runs once per row. The members are shared by all tests, and their order
// matters because C++ destroys them in reverse.
class TestEditProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The value of APPDATA before the tests, put back in cleanupTestCase.
    QByteArray m_savedAppData;
    // Comes after m_dir, in which the clips are written, so it is gone before the folder is
    // deleted.
    std::unique_ptr<MediaFixtures> m_media;
    QString m_clip; // two seconds
    QString m_other; // one second
    QString m_grainy; // eight seconds of 720p noise, slow to re-encode; made when needed
    // Must outlive m_service, which is constructed on it; hence its place before the service here
    // and the explicit order in cleanupTestCase.
    std::unique_ptr<FFmpegWrapper> m_ffmpeg;
    std::unique_ptr<EditService> m_service;

private Q_SLOTS:
    // Runs once before the first test. APPDATA is pointed into the temporary folder before the
    // media, the wrapper and the service are made, so none of them is created while the user's own
    // value is still in place.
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

    // Runs once after the last test. The service goes before the wrapper it uses, and the
    // environment is restored when both are gone.
    void cleanupTestCase()
    {
        m_service.reset();
        m_ffmpeg.reset();
        qputenv("APPDATA", m_savedAppData);
    }

    // Runs before each test function and again before each data row, so a cached tool lookup does
    // not carry over from one to the next.
    void init() { PlatformPaths::clearToolCache(); }

    // Besides fixing the starting values, this backs the rows of the next test named "same ...",
    // which set exactly these values again. With both times at zero a trim cannot run yet, since
    // the start has to lie before the end.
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

    // Each row pairs a call with a check of the state it should leave. The check is needed beside
    // the signal count: a setter that notified without storing anything would pass on the count
    // alone.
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
        // Width and height go in through one call and must be announced together: two signals here
        // would show listeners the new width with the old height.
        QTest::newRow("same size") << Action([](EditProvider &e) {
            e.setTargetResolution(1920, 1080);
        }) << Check([](const EditProvider &e) { return e.targetWidth() == 1920 && e.targetHeight() == 1080; });
        QTest::newRow("same aspect flag") << Action([](EditProvider &e) { e.setMaintainAspectRatio(true); })
                                          << Check([](const EditProvider &e) { return e.maintainAspectRatio(); });
        // Removal announces itself even when it finds nothing, unlike adding a duplicate, which
        // stays silent (see mergeListKeepsEachPathOnce).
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
        // Attached after construction and before the action, so it counts just the signals the
        // action sends.
        QSignalSpy changed(&edit, &EditProvider::changed);
        action(edit);
        // Read without returning to the event loop. Notifications from work a setter starts in the
        // background, such as reading the chosen file, would come later and are not part of this
        // count.
        QCOMPARE(changed.count(), 1);
        QVERIFY(check(edit));
    }

    // With a keyframe every 2 s, a lossless cut asked to run from 3 s to 7 s has to begin at the
    // keyframe at 2 s. The note reports that earlier start, the resulting length and the next
    // keyframe at 4 s, and the two move methods use it to shift the trim start onto a keyframe.
    void theLosslessNoteFollowsTheTimes()
    {
        const QString gop = m_media->keyframeClip(QStringLiteral("gop.mp4"), 10.0, 50); // keyframes every 2 s
        EditProvider edit(*m_service);
        edit.setCurrentFile(gop);
        edit.setTrimStart(3s);
        edit.setTrimEnd(7s);
        // Checked before the event loop runs: the setters themselves must mark the read as under
        // way, and no note may show until it has finished.
        QVERIFY(edit.isReadingKeyframes());
        QVERIFY(!edit.losslessCut());
        QTRY_VERIFY(edit.losslessCut().has_value());
        QVERIFY(!edit.isReadingKeyframes());
        QCOMPARE(edit.losslessCut()->start, 2s);
        // The length counts from the real start: 7 s minus 2 s is 5 s, not the 4 s that were asked
        // for. The tolerance of 0.05 s is far below that difference.
        QVERIFY(std::abs(double(edit.losslessCut()->length.count()) / 1e6 - 5.0) < 0.05);
        QCOMPARE(edit.losslessCut()->nextKeyframe, std::optional<std::chrono::microseconds>(4s));

        // Moving on makes the note stale at once; the one read for the old times never lands.
        QVERIFY(edit.moveTrimStartToNextKeyframe());
        QCOMPARE(edit.trimStart(), 4s);
        QVERIFY(!edit.losslessCut());
        // Set right after the move to 4 s, so the read for 4 s may still be under way. The
        // requestedStart of 5 s checked below tells which of the two reads the note came from.
        edit.setTrimStart(5s);
        QTRY_VERIFY(edit.losslessCut().has_value());
        QCOMPARE(edit.losslessCut()->requestedStart, 5s);
        QCOMPARE(edit.losslessCut()->start, 4s);
        // Goes back to the keyframe the note names, here from 5 s to 4 s. It returns true because
        // a note was there to follow.
        QVERIFY(edit.moveTrimStartToKeyframe());
        QCOMPARE(edit.trimStart(), 4s);

        // Precise cuts start where asked: no note, nothing read.
        edit.setTrimMode(TrimMode::precise);
        // Checked at once: switching the mode has to drop the existing note itself, not leave that
        // to a later read. Without a note the move below has no keyframe to go to and returns
        // false.
        QVERIFY(!edit.losslessCut());
        QVERIFY(!edit.isReadingKeyframes());
        QVERIFY(!edit.moveTrimStartToKeyframe());
        QTest::qWait(400); // long enough for a read that should not happen
        QVERIFY(!edit.losslessCut());
    }

    // At 30 frames a second a keyframe every 50 frames falls between milliseconds (3.333333 s):
    // the start moved to it is rounded up, so the lossless cut begins at that keyframe and not
    // at the one before, as a start cut down to 3.333 s made it.
    void aStartMovedToAKeyframeBetweenMillisecondsCutsThere()
    {
        // A keyframe every 50 frames at 30 frames a second puts them at 0, 1.667, 3.333, 5 and
        // 6.667 s. From a start of 2 s the next one is therefore at 3.333 s.
        const QString clip = m_media->keyframeClip(QStringLiteral("gop30.mp4"), 8.0, 50, 30);
        EditProvider edit(*m_service);
        edit.setCurrentFile(clip);
        QTRY_VERIFY(edit.mediaInfo(clip).has_value());
        edit.setTrimStart(2s);
        edit.setTrimEnd(6s);
        QTRY_VERIFY(edit.losslessCut().has_value());
        QVERIFY(edit.moveTrimStartToNextKeyframe());
        // 3.333333 s rounded up to whole milliseconds. Rounded down, the start would lie just
        // before the keyframe and a lossless cut would fall back to the one at 1.667 s.
        QCOMPARE(edit.trimStart(), std::chrono::microseconds(3334ms));
        QTRY_VERIFY(edit.losslessCut().has_value());
        // The keyframe lies about 0.67 ms before the stored start of 3.334 s. That rounding
        // remainder must not be reported as an early start.
        QVERIFY(!edit.losslessCut()->startsEarly());
        const auto task = waitForTask(edit.executeTrim());
        // The message also copes with a null task, so a trim that was refused fails the test here
        // instead of being dereferenced.
        QVERIFY2(task && task->succeeded, qPrintable(task ? task->error.value_or(QString()) : QString()));
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0",
                     task->outputPath});
        QVERIFY(probe.waitForFinished(30000));
        const double length = probe.readAllStandardOutput().trimmed().toDouble();
        // From 10/3 s to 6 s is 2.667 s. A cut that began one keyframe earlier would last 4.333 s,
        // far outside the tolerance.
        QVERIFY2(std::abs(length - (6.0 - 10.0 / 3.0)) < 0.15, qPrintable(QString::number(length)));
    }

    // The frames at the trim's ends are taken once the times rest: a drag through many times
    // takes two frames, not one per time; a file chosen while they are being made drops them,
    // and only the new file's frames arrive.
    void previewsFollowTheFileAndRestingTimes()
    {
        const QString first = m_media->keyframeClip(QStringLiteral("first.mp4"), 6.0, 50);
        const QString second = m_media->keyframeClip(QStringLiteral("second.mp4"), 6.0, 50);
        EditProvider edit(*m_service);
        TrimPreviewProvider previews(edit);
        // Without a file there is nothing to grab, so the state is none and not loading.
        QCOMPARE(previews.start().state, TrimPreviewProvider::State::none);
        edit.setCurrentFile(first);
        QTRY_VERIFY(edit.mediaInfo(first).has_value());
        edit.setTrimEnd(5s);
        // Eleven start times from 0.5 s to 3 s are set in one go, without the event loop running
        // in between. They stand for a drag whose last position, 3 s, is the one that counts.
        for (int ms = 500; ms <= 3000; ms += 250)
            edit.setTrimStart(std::chrono::milliseconds{ms}); // a drag
        QCOMPARE(previews.start().state, TrimPreviewProvider::State::loading);
        QTRY_VERIFY(previews.start().state == TrimPreviewProvider::State::ready
                    && previews.end().state == TrimPreviewProvider::State::ready);
        QCOMPARE(previews.start().time, std::chrono::microseconds(3s));
        // One run for the start frame and one for the end frame. The ten times passed on the way
        // must not have started any.
        QCOMPARE(previews.grabber().runsStarted(), 2);
        const QString firstFrame = previews.start().image;

        // Another file as soon as the times have rested: the first file's frames never land.
        edit.setTrimStart(1s);
        // Waits just past the rest delay, so the grab for the 1 s start is due when the file
        // changes. Changing the file sooner would merely test that a waiting grab is dropped.
        QTest::qWait(int(TrimPreviewProvider::kRestDelay.count()) + 20);
        edit.setCurrentFile(second);
        // Checked without waiting: the old file's frame must vanish together with the file, or it
        // would be shown as a frame of the new one.
        QCOMPARE(previews.start().state, TrimPreviewProvider::State::none);
        QTRY_VERIFY(edit.mediaInfo(second).has_value());
        // Both times are set again because choosing a file put them back to zero.
        edit.setTrimStart(1s);
        edit.setTrimEnd(5s);
        // Both ends are made side by side; the end may still be on its way when the start lands.
        QTRY_VERIFY(previews.start().state == TrimPreviewProvider::State::ready
                    && previews.end().state == TrimPreviewProvider::State::ready);
        // Guards against a late frame of the first clip being shown as the second clip's start.
        QVERIFY(previews.start().image != firstFrame);
        // Grabs that were overtaken must also come to an end, not just have their result ignored.
        // One second is allowed for their processes to finish.
        QTRY_COMPARE_WITH_TIMEOUT(previews.grabber().runningCount(), 0, 1000);
    }

    // The edit state changes for much besides the times (a speed chosen, a running edit's
    // ticks): such changes neither hold the frames back nor restart a grab under way. With a
    // change every 100 ms the start frame used to wait for a quiet moment that never came.
    void otherChangesLeaveTheFramesAlone()
    {
        const QString clip = m_media->keyframeClip(QStringLiteral("busy.mp4"), 4.0, 50);
        EditProvider edit(*m_service);
        TrimPreviewProvider previews(edit);
        edit.setCurrentFile(clip);
        QTRY_VERIFY(edit.mediaInfo(clip).has_value());
        // Keeps up a change every 100 ms for at most 3 s, stopping once the start frame is ready.
        // If such changes restarted the rest delay or the grab, the state would still not be ready
        // when the loop gives up.
        for (int i = 0; i < 30 && previews.start().state != TrimPreviewProvider::State::ready; ++i) {
            // Alternates between 1.5 and 2.0, so every pass gives the provider a value different
            // from the one it holds.
            edit.setSpeedMultiplier(i % 2 ? 2.0 : 1.5);
            QTest::qWait(100);
        }
        QCOMPARE(previews.start().state, TrimPreviewProvider::State::ready);
        // The trim end is left at zero in this test and one run for the start is expected. A
        // second run would mean that a speed change had restarted the grab.
        QCOMPARE(previews.grabber().runsStarted(), 1);
    }

    // The middle case between keeping and clearing matters here: choosing the same path again
    // still counts as a new choice and resets the range.
    void choosingAFileResetsOnlyTheTrimRange_data()
    {
        QTest::addColumn<std::optional<QString>>("nextFile");
        QTest::newRow("the same file again") << std::optional<QString>(QStringLiteral("/v/a.mp4"));
        QTest::newRow("another file") << std::optional<QString>(QStringLiteral("/v/b.mp4"));
        QTest::newRow("no file") << std::optional<QString>();
    }

    // Every setting is first moved away from its default, so one that was wrongly reset along with
    // the trim range would show up in the comparisons.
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
        // The file and both times change, yet listeners hear of it once; separate signals would
        // let them see the new file with the old file's range.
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
        // The extra parentheses are needed because the preprocessor would otherwise take the comma
        // inside the braces as a separator between macro arguments.
        QCOMPARE(edit.mergeFiles(), (QStringList{"/v/m1.mp4", "/v/m2.mp4"}));
    }

    // The accepted range is 0.25 to 4.0, both ends included. Infinity and negative values land on
    // the nearer end, so they need no treatment of their own, but NaN compares false with both
    // ends and would slip through a plain clamp.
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
        // A value that had to be adjusted is announced just like one that was accepted, so an
        // input field showing 5 can learn that 4 was stored.
        QCOMPARE(changed.count(), 1);
    }

    // The signal count runs on through the test: two additions give 2, the duplicate leaves it
    // there, the differently spelled path makes 3, and two removals, the second finding nothing,
    // make 5. A path added again after removal goes to the end, not to its old place.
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

    // Moving an entry down shifts those after it, which the new index does not allow for. In the
    // move (0, 3), taking out "a" leaves b and c, so it belongs at position 2 of what remains; (0,
    // 2) gives position 1. That is also why (0, 1) changes nothing, though it still notifies.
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
        // A target of 10 is read as 3, the end of the list, and -4 in the next row as 0. A bad old
        // index is not adjusted in this way, since that would move an entry nobody pointed at.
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
        // Created after the list is filled, so the three additions are not counted.
        QSignalSpy changed(&edit, &EditProvider::changed);
        edit.reorderMergeFiles(oldIndex, newIndex);
        QCOMPARE(edit.mergeFiles(), expected);
        QCOMPARE(changed.count(), notifications);
    }

    // The output lies in the input's folder and is named from the base name, the suffix, the stamp
    // and the extension, joined as base_suffix_stamp.ext. The rows cover where folder, base name
    // and extension are divided and what happens when one of them is absent.
    void outputPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        const QString stamp = QString::number(kStamp);
        // A backslash separates folders only where the system says so (Windows); elsewhere
        // it is a character of the file name like any other.
        const bool backslashSeparates = QDir::separator() == QLatin1Char('\\');
        // The joining separator is always "/", also after a backslash directory.
        QTest::newRow("windows path") << "C:\\Videos\\clip.mp4"
                                      << "trimmed"
                                      << (backslashSeparates ? "C:\\Videos/clip_trimmed_" + stamp + ".mp4"
                                                             : "./C:\\Videos\\clip_trimmed_" + stamp + ".mp4");
        // FFmpeg cannot tell the container of a name without an extension and refuses to
        // write it; Matroska takes whatever the input holds.
        QTest::newRow("no folder, no extension") << "clip"
                                                 << "speed"
                                                 << "./clip_speed_" + stamp + ".mkv";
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
        // The last dot is also the first character, so the base name is empty and the whole of
        // ".hidden" is the extension. The result then begins with the underscore before the
        // suffix.
        QTest::newRow("name that is all extension") << "/v/.hidden"
                                                    << "x"
                                                    << "/v/_x_" + stamp + ".hidden";
        // Base name and extension come from the file name alone, never from a folder.
        QTest::newRow("dot in a folder, none in the name") << "/a.b/c"
                                                           << "x"
                                                           << "/a.b/c_x_" + stamp + ".mkv";
        QTest::newRow("dots in the folder and the name") << "clips.v2/holiday.mov"
                                                         << "trimmed"
                                                         << "clips.v2/holiday_trimmed_" + stamp + ".mov";
        // Where backslashes separate, the name is "c.mp4" in the folder "C:\a/b". Elsewhere the
        // last separator is the slash, and the name is "b\c.mp4".
        QTest::newRow("mixed separators")
            << "C:\\a/b\\c.mp4"
            << "x" << (backslashSeparates ? "C:\\a/b/c_x_" + stamp + ".mp4" : "C:\\a/b\\c_x_" + stamp + ".mp4");
        QTest::newRow("backslash in a name")
            << "/v/a\\b.mp4"
            << "x" << (backslashSeparates ? "/v/a/b_x_" + stamp + ".mp4" : "/v/a\\b_x_" + stamp + ".mp4");
        // A name may be up to 255 bytes: the base name gives way to the suffix and stamp.
        const QString ending = "_trimmed_" + stamp + ".mp4";
        // The input name is 251 letters and ".mp4", exactly 255 bytes. The ending takes 9 bytes
        // for "_trimmed_", 13 for the stamp and 4 for ".mp4", 26 in all, which leaves 229 letters
        // of the base name.
        QTest::newRow("longest name") << "/v/" + QString(251, QLatin1Char('a')) + ".mp4"
                                      << "trimmed"
                                      << "/v/" + QString(255 - ending.size(), QLatin1Char('a')) + ending;
        // The limit counts bytes, not letters: this letter takes two in UTF-8. Of the 229 bytes
        // left, 114 letters fill 228, and the odd byte stays unused because half a letter would
        // not be valid text. A limit counted in letters would let a name of 292 bytes through
        // unshortened.
        QTest::newRow("long name of two-byte letters")
            << "/v/" + QString(120, QChar(0x00e9)) + ".mp4"
            << "trimmed"
            << "/v/" + QString((255 - ending.size()) / 2, QChar(0x00e9)) + ending;
    }

    void outputPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        // Called on the class with the stamp passed in, so the names depend on neither the
        // provider's state nor the clock.
        QCOMPARE(EditProvider::generateOutputPath(input, suffix, kStamp), expected);
    }

    // The folder comes from the first input, but not the container: the result is an .mp4 whether
    // that input is a .mov or has no extension at all. A bare name gets "./" as its folder, as in
    // the test above.
    void mergeOutputPath_data()
    {
        QTest::addColumn<QString>("firstInput");
        QTest::addColumn<QString>("expected");
        const QString name = QStringLiteral("merged_") + QString::number(kStamp) + QStringLiteral(".mp4");
        QTest::newRow("beside the first file") << "/home/u/clips.v2/a.mov"
                                               << "/home/u/clips.v2/" + name;
        QTest::newRow("no folder") << "a.mp4"
                                   << "./" + name;
        QTest::newRow("relative folder") << "in/a"
                                         << "in/" + name;
    }

    void mergeOutputPath()
    {
        QFETCH(QString, firstInput);
        QFETCH(QString, expected);
        QCOMPARE(EditProvider::mergeOutputPath(firstInput, kStamp), expected);
    }

    // Each row sets up a state in which an edit cannot run and names the edit to try. The stored
    // functions run after this one has returned, so they capture the member owner or copies, not
    // references to locals.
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
        // The current file is set here, which shows that it does not count as an input of a merge.
        QTest::newRow("merge of nothing") << file << merge;
        // Adding the same path twice leaves one entry, and a merge needs at least two.
        QTest::newRow("merge of one file") << Action([this](EditProvider &e) {
            e.addMergeFile(m_clip);
            e.addMergeFile(m_clip);
        }) << merge;
    }

    // A run that cannot start gives back an empty task result, with no signal, no service task and
    // no outcome. A caller therefore has to check for null before reading the result.
    void unmetPreconditionsDoNothing()
    {
        QFETCH(Action, setUp);
        QFETCH(Execute, execute);
        EditProvider edit(*m_service);
        setUp(edit);
        // The service is shared and may still list tasks of earlier tests, so the count is
        // compared with its value beforehand and not with zero.
        const qsizetype tasksBefore = m_service->tasks().size();
        // Created after setUp, whose setters notify as usual.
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
        QList<std::pair<bool, TaskPtr>> seen; // running, and the latest outcome, at each notification
        // Takes both values inside the signal. Read after the run, they would hide an order in
        // which listeners are told of the end before the outcome has been stored.
        connect(&edit, &EditProvider::changed, this, [&] { seen.append({edit.isRunning(), edit.lastResult()}); });
        const TaskPtr task = waitForTask(edit.executeMerge(output));
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QCOMPARE(task->outputPath, output); // the caller's path, unchanged
        // Told when it starts (and as it progresses) and when it ends; listeners see the
        // outcome when they are told of the end.
        QVERIFY(seen.size() >= 2);
        // At the first signal the edit is already running and there is no outcome yet.
        QCOMPARE(seen.first(), (std::pair<bool, TaskPtr>{true, nullptr}));
        QCOMPARE(seen.last(), (std::pair<bool, TaskPtr>{false, task}));
        QCOMPARE(edit.lastResult(), task);
        // The inputs last two seconds and one second, so the merged file should last about three.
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
        // Holds the task so that it can be created inside the try block and awaited outside it.
        // This separates an exception thrown by the call from one carried by the task.
        std::optional<QCoro::Task<TaskPtr>> pending;
        try {
            pending.emplace(edit.executeMerge(m_dir.filePath(QStringLiteral("never.mp4"))));
        } catch (const std::exception &escaped) {
            QFAIL(qPrintable(QStringLiteral("thrown by the call itself: ") + exceptionText(escaped)));
        }
        // Waiting on the task brings the refusal out. The task is moved because waitForTask takes
        // it over.
        QVERIFY_THROWS_EXCEPTION(EditServiceException, waitForTask(std::move(*pending)));
        // Refused before the edit counts as running, so listeners hear neither a start nor an end.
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
        // The real clock is used here, so the stamp in the name can only be bounded: it has to lie
        // between the readings taken before and after the run.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const TaskPtr task = waitForTask(edit.executeTrim());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        // The folder is escaped because its path may hold characters that mean something in a
        // pattern, such as a dot. The group picks out the stamp.
        const auto match = QRegularExpression(QStringLiteral("^%1/clip_trimmed_(\\d+)\\.mp4$")
                                                  .arg(QRegularExpression::escape(m_media->folder())))
                               .match(task->outputPath);
        QVERIFY2(match.hasMatch(), qPrintable(task->outputPath));
        const qint64 stamp = match.captured(1).toLongLong();
        QVERIFY(stamp >= before && stamp <= after);
        const double length = double(probedDuration(task->outputPath).count()) / 1e6;
        // From 500 ms to 1500 ms is one second. Precise mode is what makes this length hold, as a
        // lossless cut could begin at an earlier keyframe.
        QVERIFY2(std::abs(length - 1.0) < 0.15, qPrintable(QString::number(length)));
        QCOMPARE(edit.lastResult(), task);
    }

    void aRunKeepsTheSettingsItStartedWith()
    {
        EditProvider edit(*m_service);
        edit.setCurrentFile(m_other);
        edit.setRotateAngle(RotateAngle::none);
        // The file and the angle have to be taken during this call, because both are changed below
        // while the task is still pending.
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
        // A quarter turn would have made the width 240, so 320 shows that the later angle was not
        // used. The one second checked next rules out m_clip, which lasts two.
        QCOMPARE(info.video->width, 320); // not turned
        QVERIFY(std::abs(double(info.duration.count()) / 1e6 - 1.0) < 0.15);
    }

    // Both edits write something longer than their first input: half speed turns two seconds into
    // four, and the merge adds two and one to make three. Progress counted against the first
    // input's length would reach the end too early.
    void runningEditIsShownWithItsProgress_data()
    {
        QTest::addColumn<Execute>("execute");
        QTest::newRow("speed") << Execute([this](EditProvider &e) {
            e.setCurrentFile(m_clip);
            e.setSpeedMultiplier(0.5);
            return e.executeSpeedChange();
        });
        QTest::newRow("merge beside the first file") << Execute([this](EditProvider &e) {
            e.addMergeFile(m_clip);
            e.addMergeFile(m_other);
            return e.executeMerge();
        });
    }

    void runningEditIsShownWithItsProgress()
    {
        QFETCH(Execute, execute);
        EditProvider edit(*m_service);
        QList<std::optional<double>> progress; // at each notification while running
        bool endSeen = false;
        // Signals sent by the setters before the run also arrive here with nothing running; they
        // leave endSeen false, as there is no outcome yet. The last signal decides its final
        // value, which requires an outcome and no progress at that moment.
        connect(&edit, &EditProvider::changed, this, [&] {
            if (edit.isRunning())
                progress << edit.progress();
            else
                endSeen = edit.lastResult() && !edit.progress();
        });
        const TaskPtr task = waitForTask(execute(edit));
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QVERIFY(endSeen);
        QVERIFY(!edit.isRunning());
        QVERIFY(progress.size() >= 2); // the start and at least FFmpeg's last report
        // Unknown until the inputs have been read (the file's own reading may notify
        // meanwhile); from then on known, within 0 … 1 and never going back.
        const auto known = std::find_if(progress.cbegin(), progress.cend(),
                                        [](const auto &p) { return p.has_value(); });
        QVERIFY(known != progress.cend());
        for (auto at = known; at != progress.cend(); ++at) {
            QVERIFY(at->has_value());
            QVERIFY2(**at >= 0.0 && **at <= 1.0, qPrintable(QString::number(**at)));
            // The first known value has nothing to be compared with, and testing for it first
            // keeps the code from reading the empty value before it.
            QVERIFY(at == known || **at >= **(at - 1));
        }
        // FFmpeg's last report may come a little before the full length, so 1.0 is not demanded.
        QVERIFY2(*progress.last() > 0.85, qPrintable(QString::number(*progress.last())));
    }

    // With two edits, a single cancel call has to stop both.
    void cancelStopsTheRunningEdits_data()
    {
        QTest::addColumn<int>("edits");
        QTest::newRow("one edit") << 1;
        QTest::newRow("two edits at once") << 2;
    }

    void cancelStopsTheRunningEdits()
    {
        QFETCH(int, edits);
        // Made when first needed and kept for the next row, so runs that skip this test do not pay
        // for it.
        if (m_grainy.isEmpty())
            m_grainy = m_media->grainy(QStringLiteral("grainy.mp4"), 8.0);
        EditProvider edit(*m_service);
        edit.setCurrentFile(m_grainy);
        // Enlarging noisy 720p video keeps FFmpeg busy for long enough that the cancel arrives in
        // the middle of the run.
        edit.setTargetResolution(1920, 1080);
        std::vector<QCoro::Task<TaskPtr>> running;
        for (int i = 0; i < edits; ++i)
            running.push_back(edit.executeResize());
        // True as soon as the calls have returned, before the event loop has run.
        QVERIFY(edit.isRunning());
        // Cancelled once FFmpeg is writing, so there is a partial file to remove.
        QTRY_VERIFY_WITH_TIMEOUT(edit.progress().value_or(0) > 0, 30000);
        fireAndForget(edit.cancel(), "test"); // its grace period runs on after the edits end
        for (auto &pending : running) {
            const TaskPtr task = waitForTask(std::move(pending));
            QVERIFY(task);
            // Cancelling is reported as an ordinary failed result, not thrown, so waitForTask
            // returns normally.
            QVERIFY(!task->succeeded);
            QCOMPARE(task->error, std::optional<QString>(QStringLiteral("Cancelled")));
            QVERIFY2(!QFile::exists(task->outputPath), qPrintable(task->outputPath));
        }
        QVERIFY(!edit.isRunning());
        QCOMPARE(edit.progress(), std::nullopt);
        // Looks for the prefix as well as the exact paths above, so a leftover under another name
        // with this beginning would be found too.
        QCOMPARE(QDir(m_media->folder()).entryList({"grainy_resized_*"}, QDir::Files), QStringList());
    }

    // With the clock standing still, both edits ask for the same name. Both are started before
    // either is awaited, so the second has to avoid a name whose file may not exist yet.
    void twoEditsInOneMillisecondGetTwoFiles()
    {
        EditProvider edit(*m_service);
        edit.setClock([] { return kStamp; });
        edit.setCurrentFile(m_other);
        edit.setRotateAngle(RotateAngle::cw90);
        auto first = edit.executeRotate();
        auto second = edit.executeRotate();
        const TaskPtr one = waitForTask(std::move(first));
        const TaskPtr two = waitForTask(std::move(second));
        QVERIFY2(one->succeeded, qPrintable(one->error.value_or(QString())));
        QVERIFY2(two->succeeded, qPrintable(two->error.value_or(QString())));
        const QString stamp = QString::number(kStamp);
        const QStringList names{QFileInfo(one->outputPath).fileName(), QFileInfo(two->outputPath).fileName()};
        // Compared as sets because it does not matter which of the two edits gets the plain name
        // and which gets "_2".
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()),
                 (QSet<QString>{"other_rotated_" + stamp + ".mp4", "other_rotated_" + stamp + "_2.mp4"}));
        ProcessManager runner;
        FFprobeWrapper probe(runner);
        for (const TaskPtr &task : {one, two}) {
            const MediaInfo info = waitForTask(probe.probe(task->outputPath));
            QVERIFY(info.video);
            // The clip is 320 wide and 240 high, so a quarter turn gives a width of 240. This
            // confirms that both files hold a finished edit.
            QCOMPARE(info.video->width, 240);
        }
    }

    void mergeWithoutAPathWritesBesideTheFirstFile()
    {
        EditProvider edit(*m_service);
        edit.setClock([] { return kStamp; });
        edit.addMergeFile(m_other);
        edit.addMergeFile(m_clip);
        // A file of the user's already has the name: it is neither used nor touched.
        const QString taken = QDir(m_media->folder()).filePath(QStringLiteral("merged_%1.mp4").arg(kStamp));
        QFile file(taken);
        // NewOnly makes the open fail if the file already exists, so the test cannot overwrite
        // something left in the shared folder.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write("the user's own file");
        file.close();
        const TaskPtr task = waitForTask(edit.executeMerge());
        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        QCOMPARE(task->outputPath, QDir(m_media->folder()).filePath(QStringLiteral("merged_%1_2.mp4").arg(kStamp)));
        QVERIFY(std::abs(double(probedDuration(task->outputPath).count()) / 1e6 - 3.0) < 0.2);
        // Read back after the merge to show that the content is unchanged, not merely that the
        // name still exists.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own file"));
        QVERIFY(QFile::remove(taken));
    }

    void awkwardNamesAreEdited_data()
    {
        // Inputs are made from the one-second clip under these names, relative to the working
        // folder; the expected output is relative to it too ("" for the 255-byte check).
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("expected");
        const QString stamp = QString::number(kStamp);
        // Read by FFmpeg as an option, the standard output and a protocol, unless absolute.
        QTest::newRow("-i") << QStringList{"-i"} << "-i_rotated_" + stamp + ".mkv";
        QTest::newRow("pipe:1") << QStringList{"pipe:1"} << "pipe:1_rotated_" + stamp + ".mkv";
        QTest::newRow("concat:a|b") << QStringList{"concat:a|b"} << "concat:a|b_rotated_" + stamp + ".mkv";
        QTest::newRow("dotted folder, no extension")
            << QStringList{"clips.v2/holiday"} << "clips.v2/holiday_rotated_" + stamp + ".mkv";
        // Where the backslash separates folders this name would mean a file inside a folder, so
        // the row exists only where it is an ordinary character.
        if (QDir::separator() == QLatin1Char('/'))
            QTest::newRow("backslash in the name")
                << QStringList{"back\\slash.mp4"} << "back\\slash_rotated_" + stamp + ".mp4";
        // The name has 246 letters and ".mp4", 250 bytes. The ending "_rotated_", stamp and ".mp4"
        // takes 26, so 229 letters remain and the output name is exactly 255 bytes long.
        QTest::newRow("name of 250 bytes") << QStringList{QString(246, QLatin1Char('n')) + ".mp4"} << QString();
        QTest::newRow("merge of -i and concat:a|b") << QStringList{"-i", "concat:a|b"} << "merged_" + stamp + ".mp4";
    }

    void awkwardNamesAreEdited()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("clips.v2"));
        for (const QString &input : inputs)
            QVERIFY(QFile::copy(m_other, folder.filePath(input)));
        // The working folder belongs to the whole process, so it is saved here and put back after
        // the run for the tests that follow.
        const QString savedCwd = QDir::currentPath();
        QDir::setCurrent(folder.path());
        EditProvider edit(*m_service);
        edit.setClock([] { return kStamp; });
        edit.setRotateAngle(RotateAngle::none);
        std::optional<QCoro::Task<TaskPtr>> running;
        // One input is rotated, with an angle that leaves the picture as it is; several are
        // merged.
        if (inputs.size() == 1) {
            edit.setCurrentFile(inputs.first());
            running.emplace(edit.executeRotate());
        } else {
            for (const QString &input : inputs)
                edit.addMergeFile(input);
            running.emplace(edit.executeMerge());
        }
        const TaskPtr task = waitForTask(std::move(*running));
        // Put back before the checks, because a failed check leaves the function at once and would
        // otherwise leave the process in a folder that is about to be deleted.
        QDir::setCurrent(savedCwd);

        QVERIFY(task);
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        if (expected.isEmpty()) {
            const QString name = QFileInfo(task->outputPath).fileName();
            QCOMPARE(name.toUtf8().size(), 255);
            QVERIFY2(name.startsWith(QStringLiteral("nnnn"))
                         && name.endsWith("_rotated_" + QString::number(kStamp) + ".mp4"),
                     qPrintable(name));
        } else {
            // The inputs were relative, but the task reports an absolute path, so it still points
            // to the file after the working folder has changed back.
            QCOMPARE(task->outputPath, folder.filePath(expected));
        }
        const std::chrono::microseconds length = probedDuration(task->outputPath);
        // Every input is a copy of the one-second clip, so the expected length in seconds equals
        // the number of inputs, for the rotation as well as the merge.
        QVERIFY(std::abs(double(length.count()) / 1e6 - double(inputs.size())) < 0.2);
    }
};

// Starts the tests with a QCoreApplication, which gives the asynchronous work an event loop
// without needing a display. The moc output is included afterwards because a class with Q_OBJECT
// is defined in this source file itself.
QTEST_GUILESS_MAIN(TestEditProvider)
#include "tst_edit_provider.moc"
