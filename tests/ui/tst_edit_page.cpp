/*
 * Runs a live edit page in a shown window, acts on it with keys, clicks and drags, and checks both
 * what the edit state then holds and what the widgets show. A test builds its own fixture, so no
 * state passes from one to the next, and the `_data` slots feed rows to the slot of the same name.
 * Tests that need media generate a clip in the fixture's home, make it the current file, pick a
 * tab and then act. File reading, frame previews and FFmpeg runs finish later on the event loop,
 * so their results are waited for, while plain state changes are compared at once. Edits that
 * succeed are judged by probing the output file as well as by the outcome bar.
 */
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "file_digest.h"
#include "gui_environment.h"
#include "media_fixtures.h"
#include "model_testers.h"
#include "pages/edit_page.h"
#include "providers/edit_provider.h"
#include "scripted_dialogs.h"
#include "unnamed_controls.h"
#include "widget_actions.h"
#include "widgets/common/notice.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_outcome_bar.h"
#include "widgets/edit/merge_panel.h"
#include "widgets/edit/merge_row.h"
#include "widgets/edit/range_handle.h"
#include "widgets/edit/time_input.h"
#include "widgets/edit/trim_range.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;
using Setup = std::function<void(EditPage &, EditProvider &)>;
// Lets a test table carry a callable in a column, which editsWriteBesideTheInput uses to give each
// row its own way of setting up the page.
Q_DECLARE_METATYPE(Setup)

using widgetactions::drag;
using widgetactions::find;

namespace {

// What the tests compare of a produced file. Width and height stay 0 when the file has no video
// stream.
struct Probed
{
    double seconds = 0;
    int width = 0;
    int height = 0;
};

// Reads a file back with a separate ffprobe run, independent of the page's own state, and blocks
// until the answer is in. The runner is declared before the wrapper built on it, so it is also
// destroyed after it.
Probed probe(const QString &path)
{
    ProcessManager runner;
    FFprobeWrapper ffprobe(runner);
    const MediaInfo info = waitForTask(ffprobe.probe(path));
    // Converted to seconds as a double so that the fraction survives: the callers compare within
    // about a quarter of a second, and a whole-second cast would turn 2.9 s into 2.
    Probed result{std::chrono::duration<double>(info.duration).count(), 0, 0};
    if (info.video) {
        result.width = info.video->width;
        result.height = info.video->height;
    }
    return result;
}
} // namespace

// The edit page maps the edit state onto its controls and writes back only through the state's
// operations; the edits it starts are real FFmpeg runs on generated clips.
class TestEditPage : public QObject
{
    Q_OBJECT

    // One page over a fresh state, with a file chosen unless asked otherwise.
    struct Fixture
    {
        // Member order matters here. The environment is set up before the context and the page are
        // built, and, as members go in reverse order, it is torn down after both.
        GuiEnvironment env{{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}};
        ScriptedDialogs dialogs;
        AppContext context;
        // A reference into the context, not a second state. What a test sets here has to reach the
        // page, and what it types into the page has to show up here.
        EditProvider &edit = context.providers().get<EditProvider>();
        // Built last and destroyed first, so the context it was given is there for the page's
        // whole life.
        EditPage page{context};

        // The default path names a file that does not exist, which is enough for tests of controls
        // and state. Tests that need real media pass false and choose a generated clip afterwards.
        explicit Fixture(bool withFile = true)
        {
            // The window is really shown and activated because the tests ask isVisible() and
            // hasFocus(), which stay false for widgets of a hidden or inactive window. The result
            // of the wait is dropped on purpose: a platform that does not activate windows fails
            // in the test that needs focus, not here.
            page.resize(1000, 700);
            page.show();
            page.activateWindow();
            (void)QTest::qWaitForWindowActive(&page);
            watchItemModels(page); // the merge list's among them
            if (withFile)
                edit.setCurrentFile(QStringLiteral("/media/영상/clip.mp4"));
        }
        // The body of a destructor runs before the members are destroyed, so a running edit is
        // cancelled and waited for while the state, the page and the environment still exist.
        ~Fixture() { waitForTask(edit.cancel()); }
        template<class T>
        T *get(const char *name)
        {
            // Names are decoded as UTF-8 since some hold characters outside ASCII, such as the
            // multiplication sign in "speedChip_0.5×".
            return find<T>(page, QString::fromUtf8(name));
        }
    };

private Q_SLOTS:
    void timeFieldsNormaliseWhatIsTyped_data()
    {
        // The time in force before typing. The other parts of this time are kept, so the result
        // depends on it as well as on the typed text.
        QTest::addColumn<qint64>("startSeconds");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("storedMs");
        // A value too large for its field is carried upwards: 90 minutes become 1 h 30 min, which
        // is 5,400 s or 5,400,000 ms.
        QTest::newRow("90 minutes") << 0LL << "Minutes"
                                    << "90"
                                    << "01 : 30 : 00.000" << 5400000LL;
        // Starts from 00:01:00, so replacing the seconds by 75 gives 60 + 75 = 135 s, shown as 2
        // min 15 s.
        QTest::newRow("75 seconds") << 60LL << "Seconds"
                                    << "75"
                                    << "00 : 02 : 15.000" << 135000LL;
        // Hours are the top unit and have nothing to carry into, so the field grows to three
        // digits: 100 × 3,600 s = 360,000 s.
        QTest::newRow("100 hours") << 0LL << "Hours"
                                   << "100"
                                   << "100 : 00 : 00.000" << 360000000LL;
        QTest::newRow("leading zero") << 0LL << "Seconds"
                                      << "07"
                                      << "00 : 00 : 07.000" << 7000LL;
        // A negative part is subtracted from the rest: 1 min − 5 s = 55 s. The lone minus sign
        // that is typed first must not spoil the result.
        QTest::newRow("negative seconds") << 60LL << "Seconds"
                                          << "-5"
                                          << "00 : 00 : 55.000" << 55000LL;
        // 7,507 s is 2 h 5 min 7 s. An emptied field is not read as zero: the stored time keeps
        // its 5 minutes while the text shows the gap.
        QTest::newRow("emptied field") << 7507LL << "Minutes"
                                       << ""
                                       << "02 :  : 07.000" << 7507000LL;
        // Milliseconds carry as well: 60 s + 1,500 ms = 61.5 s, shown as 1 min 1 s and 500 ms.
        QTest::newRow("1500 milliseconds") << 60LL << "Millis"
                                           << "1500"
                                           << "00 : 01 : 01.500" << 61500LL;
        // Unreadable text stays visible while it is being typed and leaves the stored time as it
        // was.
        QTest::newRow("letters") << 7507LL << "Hours"
                                 << "x"
                                 << "x : 05 : 07.000" << 7507000LL;
    }
    void timeFieldsNormaliseWhatIsTyped()
    {
        QFETCH(qint64, startSeconds);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, storedMs);
        Fixture f;
        f.edit.setTrimStart(std::chrono::seconds{startSeconds});
        auto *input = f.get<TimeInput>("trimStart");
        // The part fields are named after their input, so "trimStart" with "Minutes" gives
        // "trimStartMinutes".
        auto *line = find<QLineEdit>(*input, QStringLiteral("trimStart") + field);
        // Selecting first makes the keys replace the old digits instead of being inserted among
        // them.
        line->selectAll();
        // Typing an empty string would send no key at all and leave the old digits standing, so
        // the empty case is played as a Backspace on the selection.
        if (typed.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, typed);
        // The state counts in microseconds and the table in milliseconds, so the expected value is
        // converted: 61,500 ms becomes 61,500,000 µs.
        QCOMPARE(f.edit.trimStart(), std::chrono::microseconds(std::chrono::milliseconds{storedMs}));
        QCOMPARE(input->text(), shown);
    }

    // A field left with text it cannot read shows the time in force again.
    void unreadableFieldShowsTheTimeInForceWhenLeft()
    {
        Fixture f;
        f.edit.setTrimStart(7507s);
        auto *minutes = f.get<QLineEdit>("trimStartMinutes");
        minutes->setFocus();
        minutes->selectAll();
        QTest::keyClicks(minutes, QStringLiteral("x"));
        QCOMPARE(minutes->text(), QStringLiteral("x"));
        // Return ends the editing without moving the focus elsewhere. Until then the "x" is left
        // alone, as the check before this shows.
        QTest::keyClick(minutes, Qt::Key_Return);
        // 7,507 s holds 5 minutes past the second hour, padded to two digits.
        QCOMPARE(minutes->text(), QStringLiteral("05"));
        QCOMPARE(f.edit.trimStart(), std::chrono::microseconds(7507s));
    }

    // Clearing a field is the first half of typing a new value, so a refresh of the page in
    // between must not put the old digits back. If it did, the next key would land beside "05"
    // rather than in an empty field.
    void emptiedFieldSurvivesAnotherChange()
    {
        Fixture f;
        f.edit.setTrimStart(7507s);
        auto *minutes = f.get<QLineEdit>("trimStartMinutes");
        minutes->setFocus();
        // The case is about a field that is being edited. Without the focus it would prove
        // nothing, so the focus is checked before going on.
        QVERIFY(minutes->hasFocus());
        minutes->selectAll();
        QTest::keyClick(minutes, Qt::Key_Backspace);
        f.edit.setTrimEnd(9000s); // refreshes the page, as every progress tick of an edit does
        QCOMPARE(minutes->text(), QString());
        QTest::keyClicks(minutes, QStringLiteral("3"));
        // Hours and seconds come from the time in force, 2:05:07, and the minutes from the new
        // digit, which gives 2:03:07.
        QCOMPARE(f.edit.trimStart(), std::chrono::microseconds(2h + 3min + 7s));
        QCOMPARE(f.get<TimeInput>("trimStart")->text(), QStringLiteral("02 : 03 : 07.000"));
    }

    // The trim tab over a real clip with a keyframe every two seconds: its length, the range's
    // handles moved by the keyboard and by their accessible actions, the frames at both ends,
    // the note on where a lossless cut really starts and the button that moves the start there.
    void trimTabShowsTheClipAndWhereTheCutLands()
    {
        Fixture f(false);
        MediaFixtures media(f.env.home());
        // The keyframes fall at 0, 2, 4 s and so on, and the expected cut positions below are
        // worked out from that.
        const QString clip = media.keyframeClip(QStringLiteral("gop.mp4"), 10.0, 50);
        f.edit.setCurrentFile(clip);
        // The length arrives once the file has been read, so it is waited for. The text is
        // compared up to the decimal point, since an encoded clip need not be exactly as long as
        // asked.
        QTRY_VERIFY(f.get<QLabel>("trimClipLength")->text().startsWith(QStringLiteral("클립 길이 00:00:10.")));

        auto *start = f.get<RangeHandle>("trimRangeStart");
        auto *end = f.get<RangeHandle>("trimRangeEnd");
        QCOMPARE(start->accessibleName(), QStringLiteral("시작 위치"));
        QCOMPARE(end->accessibleName(), QStringLiteral("종료 위치"));
        // The end first: the start cannot pass it.
        QAccessibleInterface *endAccess = QAccessible::queryAccessibleInterface(end);
        QVERIFY(endAccess && endAccess->actionInterface() && endAccess->valueInterface());
        QCOMPARE(endAccess->role(), QAccessible::Slider);
        // Both ends of a fresh range are at zero and one action moves a handle by a second, so
        // seven of them put the end at 7 s.
        for (int i = 0; i < 7; ++i)
            endAccess->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(f.edit.trimEnd(), std::chrono::microseconds(7s));
        start->setFocus();
        // The arrow key takes the same one-second step as the accessible action, so the start goes
        // from 0 to 3 s, still below the end.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(start, Qt::Key_Right);
        QCOMPARE(f.edit.trimStart(), std::chrono::microseconds(3s));
        QCOMPARE(f.get<TimeInput>("trimStart")->text(), QStringLiteral("00 : 00 : 03.000"));
        // The accessible value is in milliseconds. It also shows that moving the start left the
        // end where it was.
        QCOMPARE(endAccess->valueInterface()->currentValue().toLongLong(), 7000LL);

        auto *note = f.get<Notice>("trimKeyframeNote");
        // A start of 3 s lies between the keyframes at 2 s and 4 s. A lossless cut has to begin at
        // the earlier one, so the kept part runs from 2 s to 7 s and lasts 5 s rather than the 4 s
        // that were chosen.
        QTRY_VERIFY(note->text().contains(QStringLiteral("실제 시작 00:00:02.000")));
        QVERIFY2(note->text().contains(QStringLiteral("길이 00:00:05.0")), qPrintable(note->text()));
        // The frames are taken in the background, so each label is polled until it has a picture.
        QTRY_VERIFY(!f.get<QLabel>("trimStartPreview")->pixmap().isNull());
        QTRY_VERIFY(!f.get<QLabel>("trimEndPreview")->pixmap().isNull());

        auto *toKeyframe = f.get<ToolbarButton>("trimToKeyframe");
        QVERIFY(toKeyframe->isVisible());
        // Moves the start back to the keyframe at 2 s. The chosen and the real start are then the
        // same, so this button has nothing left to do and gives way to the one for the next
        // keyframe.
        toKeyframe->click();
        QCOMPARE(f.edit.trimStart(), std::chrono::microseconds(2s));
        QTRY_VERIFY(note->text().startsWith(QStringLiteral("시작 시간이 키프레임입니다")));
        QVERIFY(!toKeyframe->isVisible());
        QVERIFY(f.get<ToolbarButton>("trimToNextKeyframe")->isVisible());

        // Segment 1 is the precise mode. It re-encodes and can start at any frame, so the keyframe
        // note changes its text and the keyframe button goes away.
        f.get<SegmentedControl>("trimModeControl")->segment(1)->click();
        QCOMPARE(f.edit.trimMode(), TrimMode::precise);
        QVERIFY(note->text().contains(QStringLiteral("다시 인코딩")));
        QVERIFY(!f.get<ToolbarButton>("trimToNextKeyframe")->isVisible());

        // The mouse drags the end handle to four fifths of the track: about 8 s.
        auto *range = f.get<TrimRange>("trimRange");
        // The track is inset by 10 pixels at each side, which is why 20 are taken off the width.
        // For a range 520 pixels wide this gives 10 + 0.8 × 500 = 410.
        const int x = 10 + int(0.8 * (range->width() - 20));
        drag(end, range->mapToGlobal(QPoint(x, range->height() / 2)));
        // A drag lands on whole pixels, so 8 s cannot be hit exactly. On a track of 500 pixels one
        // pixel of this 10 s clip is worth 0.02 s, well inside the tolerance.
        QVERIFY2(std::abs(double(f.edit.trimEnd().count()) / 1e6 - 8.0) < 0.1,
                 qPrintable(QString::number(double(f.edit.trimEnd().count()) / 1e6)));
        // After the mouse drag the accessible value must follow too. Integer division drops the
        // microseconds below a whole millisecond.
        QCOMPARE(endAccess->valueInterface()->currentValue().toLongLong(), qlonglong(f.edit.trimEnd().count() / 1000));
    }

    // The merge list's video rows show their picture once it is made; a sound keeps the film
    // symbol.
    void mergeRowsShowTheirPictures()
    {
        Fixture f(false);
        MediaFixtures media(f.env.home());
        const QString video = media.videoWithAudio(QStringLiteral("산책.mp4"), 2.0);
        const QString sound = media.audioOnly(QStringLiteral("음악.m4a"), 2.0);
        f.edit.setCurrentFile(video); // the tabs show once a file is chosen
        f.page.setSelectedTab(4);
        f.edit.addMergeFile(video);
        f.edit.addMergeFile(sound);
        // Looks the row up anew at each call instead of keeping a pointer, so a list that rebuilds
        // its rows between two checks does no harm. Hidden rows are passed over, and a null result
        // means the row is not there yet.
        const auto rowOf = [&f](const QString &path) -> MergeRow * {
            for (MergeRow *row : f.page.findChildren<MergeRow *>()) {
                if (row->path() == path && !row->isHidden())
                    return row;
            }
            return nullptr;
        };
        // Waits for the row itself first, because the checks that follow dereference it.
        QTRY_VERIFY(rowOf(video) != nullptr);
        QTRY_VERIFY(!find<QLabel>(*rowOf(video), "mergeRowPicture")->isHidden());
        QVERIFY(rowOf(video)->isVisible());
        QVERIFY(!find<QLabel>(*rowOf(video), "mergeRowPicture")->pixmap().isNull());
        // Waits until the sound file has been read. Before that a missing picture would say
        // nothing, as no row has one at the start.
        QTRY_VERIFY(rowOf(sound) && f.edit.mediaInfo(sound).has_value());
        QVERIFY(!find<QLabel>(*rowOf(sound), "mergeRowPicture")->isVisible());
    }

    // A file that cannot be read has no length to show, and no frames: the tab says so
    // rather than waiting for ever.
    void anUnreadableFileHasNoLengthOrFrames()
    {
        Fixture f; // a file that is not there
        // This text marks the end of the attempt to read the file. The previews and the handle are
        // checked straight after it, without another wait.
        QTRY_COMPARE(f.get<QLabel>("trimClipLength")->text(), QStringLiteral("클립 길이를 알 수 없습니다"));
        QCOMPARE(f.get<QLabel>("trimStartPreview")->text(), QStringLiteral("미리보기 없음"));
        // Without a length there is no scale to place a handle on, so the range cannot be moved.
        QVERIFY(!f.get<RangeHandle>("trimRangeStart")->isEnabled());
    }

    // A frame that cannot be made is a placeholder in its box, never a dialog.
    void aPreviewThatCannotBeMadeIsAPlaceholder()
    {
        Fixture f(false);
        MediaFixtures media(f.env.home());
        const QString clip = media.keyframeClip(QStringLiteral("short.mp4"), 2.0, 50);
        f.edit.setCurrentFile(clip);
        QTRY_VERIFY(f.get<QLabel>("trimClipLength")->text().startsWith(QStringLiteral("클립 길이 00:00:02.")));
        // A range inside the two-second clip, so that a real frame is shown first. The placeholder
        // then has to replace a picture, not just fill an empty box.
        f.edit.setTrimStart(500ms);
        f.edit.setTrimEnd(1500ms);
        QTRY_VERIFY(!f.get<QLabel>("trimStartPreview")->pixmap().isNull());
        QVERIFY(QFile::remove(clip)); // gone before the next frame is taken
        // Moving the start asks for a new frame, this time from a file that is no longer there.
        f.edit.setTrimStart(1000ms);
        QTRY_COMPARE(f.get<QLabel>("trimStartPreview")->text(), QStringLiteral("미리보기를 만들 수 없습니다"));
        // The earlier frame has to go: left in place, it would pass for the frame at the new
        // position.
        QVERIFY(f.get<QLabel>("trimStartPreview")->pixmap().isNull());
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void storedTimesAreShownInWholeMilliseconds_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("shown");
        // 7,507 s in microseconds, the unit in which the state keeps its times.
        QTest::newRow("2 h 5 min 7 s") << 7'507'000'000LL << "02 : 05 : 07.000";
        // Digits below a millisecond are cut off, not rounded. Rounding 59.999999 s would carry
        // all the way up and show 00 : 01 : 00.000.
        QTest::newRow("fraction dropped") << 59'999'999LL << "00 : 00 : 59.999";
        QTest::newRow("a keyframe") << 2'021'333LL << "00 : 00 : 02.021";
        QTest::newRow("100 h") << 360'000'000'000LL << "100 : 00 : 00.000";
    }
    void storedTimesAreShownInWholeMilliseconds()
    {
        QFETCH(qint64, microseconds);
        QFETCH(QString, shown);
        Fixture f;
        f.edit.setTrimEnd(std::chrono::microseconds{microseconds});
        QCOMPARE(f.get<TimeInput>("trimEnd")->text(), shown);
    }

    // The start has to be strictly before the end: an equal pair is an empty range and is refused
    // like a reversed one.
    void trimRunsOnlyWhileStartIsBeforeEnd_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("fresh state") << 0 << 0 << false;
        QTest::newRow("start before end") << 0 << 10 << true;
        QTest::newRow("equal") << 10 << 10 << false;
        QTest::newRow("start after end") << 20 << 10 << false;
    }
    void trimRunsOnlyWhileStartIsBeforeEnd()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, enabled);
        Fixture f;
        auto *button = f.get<ToolbarButton>("trimApplyButton");
        // Both times of a fresh state are zero, so the button starts out off, and the rows that
        // expect it on show a real change.
        QVERIFY(!button->isEnabled());
        QTest::keyClicks(f.get<QLineEdit>("trimEndSeconds"), QString::number(end));
        QTest::keyClicks(f.get<QLineEdit>("trimStartSeconds"), QString::number(start));
        // The start was typed after the end, so this also shows that it did not push the end
        // along: with 20 and 10 the end is still 10 s.
        QCOMPARE(f.edit.trimEnd(), std::chrono::microseconds(std::chrono::seconds{end}));
        QCOMPARE(button->isEnabled(), enabled);
    }

    // Checked in both directions: a click on the control reaches the state, and a change made in
    // the state moves the control. Index 0 is lossless and index 1 is precise.
    void trimModeFollowsTheState()
    {
        Fixture f;
        auto *mode = f.get<SegmentedControl>("trimModeControl");
        QCOMPARE(mode->currentIndex(), 0);
        mode->segment(1)->click();
        QCOMPARE(f.edit.trimMode(), TrimMode::precise);
        f.edit.setTrimMode(TrimMode::lossless);
        QCOMPARE(mode->currentIndex(), 0);
    }

    void typedSizeSelectsItsPreset_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // The texts of the checked chips joined by commas, so an empty string means that no preset
        // is selected.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("button");
        QTest::newRow("720p by hand") << "1280"
                                      << "720"
                                      << "720p"
                                      << "1280×720로 변경";
        // One pixel off a preset is enough to match none. The size is kept as typed and not pulled
        // to the nearest preset.
        QTest::newRow("no preset") << "1281"
                                   << "720"
                                   << ""
                                   << "1281×720로 변경";
        // Text that is not a number leaves the width in force, 1920. Together with the typed
        // height of 1080 that makes the 1080p preset.
        QTest::newRow("not a number") << "abc"
                                      << "1080"
                                      << "1080p"
                                      << "1920×1080로 변경";
        // A negative number is still a number, so it reaches the button's text instead of being
        // dropped. How such a size is refused is checked in editsThatCannotApplySayWhy.
        QTest::newRow("a negative width is refused by name") << "-640"
                                                             << "1080"
                                                             << ""
                                                             << "-640×1080로 변경";
    }
    void typedSizeSelectsItsPreset()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, selected);
        QFETCH(QString, button);
        Fixture f;
        f.page.setSelectedTab(2);
        // Each field is committed by its own Return, so the page passes through a state with the
        // new width and the old height before the final size is compared.
        for (const auto &[name, text] : {std::pair{"widthField", width}, std::pair{"heightField", height}}) {
            auto *field = f.get<QLineEdit>(name);
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return); // a size counts once typing ends
        }
        // Gathers every checked chip instead of asking for the expected one, so a second chip left
        // checked by mistake shows up in the joined text and fails the comparison.
        QStringList checked;
        for (OptionChip *chip : f.page.findChildren<OptionChip *>()) {
            if (chip->objectName().startsWith(QLatin1String("resolutionChip_")) && chip->isChecked())
                checked << chip->text();
        }
        QCOMPARE(checked.join(QLatin1Char(',')), selected);
        QCOMPARE(f.get<ToolbarButton>("resizeApplyButton")->text(), button);
    }

    // A position p stands for a speed of 0.25 + 0.05 × p, so 25 gives 1.5, 26 gives 1.55 and 75
    // gives 4.
    void sliderSetsTheSpeed_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("label");
        QTest::newRow("slowest") << 0 << 0.25 << "0.25×"
                                 << "0.25× 속도";
        QTest::newRow("1.5") << 25 << 1.5 << "1.5×"
                             << "1.50× 속도";
        // No chip stands for 1.55, so none may stay checked, not even the neighbouring 1.5×.
        QTest::newRow("between chips") << 26 << 1.55 << ""
                                       << "1.55× 속도";
        QTest::newRow("fastest") << 75 << 4.0 << "4×"
                                 << "4.00× 속도";
    }
    void sliderSetsTheSpeed()
    {
        QFETCH(int, position);
        QFETCH(double, speed);
        QFETCH(QString, chip);
        QFETCH(QString, label);
        Fixture f;
        f.page.setSelectedTab(3);
        auto *slider = f.get<QSlider>("speedSlider");
        // The 75 steps of 0.05 cover the 3.75 between the slowest and the fastest speed. With
        // another step count the positions in the table would mean other speeds.
        QCOMPARE(slider->maximum() - slider->minimum(), 75);
        slider->setValue(position);
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the conversion
        // from position to speed does not matter.
        QCOMPARE(f.edit.speedMultiplier(), speed);
        QStringList checked;
        for (OptionChip *c : f.page.findChildren<OptionChip *>()) {
            if (c->objectName().startsWith(QLatin1String("speedChip_")) && c->isChecked())
                checked << c->text();
        }
        QCOMPARE(checked.join(QLatin1Char(',')), chip);
        QCOMPARE(f.get<QLabel>("speedValue")->text(), label);
    }

    // Changing the file drops the current file and nothing else: the merge list and the chosen tab
    // have to outlive the time in which no file is chosen.
    void changeKeepsTheMergeListAndTheTab()
    {
        Fixture f;
        f.edit.addMergeFile(QStringLiteral("/a/one.mp4"));
        f.edit.addMergeFile(QStringLiteral("/a/two.mp4"));
        f.get<OptionChip>("speedTab")->click();
        QVERIFY(f.get<QWidget>("speedPanel")->isVisible());
        // Looked up inside the speed panel, so that the button of the tab in view is the one
        // pressed.
        find<QPushButton>(*f.get<QWidget>("speedPanel"), QStringLiteral("changeFileButton"))->click();
        QCOMPARE(f.edit.currentFile(), std::nullopt);
        QVERIFY(f.get<QWidget>("noFileView")->isVisible());
        QVERIFY(!f.get<QWidget>("fileView")->isVisible());
        QCOMPARE(f.edit.mergeFiles().size(), 2);

        // The scripted answer has to be queued before openFile() runs, since the picker takes it
        // from there.
        f.dialogs.picks.enqueue(PickResult{{QStringLiteral("/b/next.mkv")}, std::nullopt});
        f.page.openFile();
        QCOMPARE(f.edit.currentFile(), std::optional<QString>(QStringLiteral("/b/next.mkv")));
        // The page comes back on the tab it was left on, though the view without a file was shown
        // in between.
        QVERIFY(f.get<QWidget>("speedPanel")->isVisible());
        QVERIFY(f.get<OptionChip>("speedTab")->isChecked());
        QCOMPARE(find<CurrentFileCard>(*f.get<QWidget>("speedPanel"), QStringLiteral("currentFileCard"))->fileName(),
                 QStringLiteral("next.mkv"));
        f.get<OptionChip>("mergeTab")->click();
        // The state kept its two files, as checked above. This shows that the list widget kept in
        // step with it.
        QCOMPARE(f.get<MergePanel>("mergePanel")->list().rowCount(), 2);
    }

    void everyControlHasAName()
    {
        Fixture f(false);
        // The page without a file is a view of its own, so it is checked before one is chosen.
        QCOMPARE(unnamedControls(f.page), QStringList());
        f.edit.setCurrentFile(QStringLiteral("/m/clip.mp4"));
        // One merge file is added so that the list has a row, whose own controls then need names
        // too.
        f.edit.addMergeFile(QStringLiteral("/m/a.mp4"));
        for (int tab = 0; tab < 5; ++tab) {
            f.page.setSelectedTab(tab);
            // On failure the message lists the controls without a name, one to a line.
            QVERIFY2(unnamedControls(f.page).isEmpty(), qPrintable(unnamedControls(f.page).join(QLatin1Char('\n'))));
        }
    }

    void openFileIgnoresACancelledPicker()
    {
        Fixture f(false);
        f.page.openFile(); // no answer: cancelled
        QCOMPARE(f.edit.currentFile(), std::nullopt);
        QVERIFY(f.get<QWidget>("noFileView")->isVisible());
        // One dialog was shown, so the picker did open and was cancelled. Without this check an
        // openFile() that did nothing would pass.
        QCOMPARE(f.dialogs.shown.size(), 1);
    }

    void mergeButtonCountsAndNeedsTwoFiles()
    {
        Fixture f;
        f.page.setSelectedTab(4);
        auto *button = f.get<ToolbarButton>("mergeApplyButton");
        QVERIFY(f.get<QWidget>("mergeDropZone")->isVisible());
        QCOMPARE(button->text(), QStringLiteral("0개 파일 병합"));
        QVERIFY(!button->isEnabled());
        // One answer with three paths, of which two are the same, so that a duplicate inside a
        // single pick is covered.
        f.dialogs.picks.enqueue(
            PickResult{{QStringLiteral("/m/1.mp4"), QStringLiteral("/m/1.mp4"), QStringLiteral("/m/2.mp4")},
                       std::nullopt});
        find<QPushButton>(*f.get<QWidget>("mergeDropZone"), QStringLiteral("dropZoneBrowse"))->click();
        QVERIFY(!f.get<QWidget>("mergeDropZone")->isVisible());
        QCOMPARE(button->text(), QStringLiteral("2개 파일 병합")); // the duplicate is skipped
        QVERIFY(button->isEnabled());
        // Removes the first row through its own button. The state is left with the second file,
        // and the count of one switches the merge button off again.
        f.get<MergePanel>("mergePanel")
            ->list()
            .row(0)
            ->findChild<QAbstractButton *>(QStringLiteral("mergeRowRemove"))
            ->click();
        QCOMPARE(f.edit.mergeFiles(), QStringList{QStringLiteral("/m/2.mp4")});
        QCOMPARE(button->text(), QStringLiteral("1개 파일 병합"));
        QVERIFY(!button->isEnabled());
    }

    void mergeListReordersByItsHandle_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto"); // the row whose lower half receives the drop; -1: above all
        QTest::addColumn<QStringList>("order");
        // Dropped on the lower half of the last row, "a" goes behind "c".
        QTest::newRow("first to last") << 0 << 2 << QStringList{"b", "c", "a"};
        QTest::newRow("last to first") << 2 << -1 << QStringList{"c", "a", "b"};
        // A drop on the row's own place changes nothing, and no line is shown for it.
        QTest::newRow("onto itself") << 1 << 1 << QStringList{"a", "b", "c"};
    }
    void mergeListReordersByItsHandle()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QStringList, order);
        Fixture f;
        f.page.setSelectedTab(4);
        for (const char *name : {"a", "b", "c"})
            f.edit.addMergeFile(QStringLiteral("/m/%1.mp4").arg(QLatin1String(name)));
        RowListView &list = f.get<MergePanel>("mergePanel")->list();
        QTest::qWait(20); // laid out
        // −1 stands for a place above all rows, so the first row serves as the target and the
        // point is taken near its top edge.
        const QWidget *target = list.row(std::max(onto, 0));
        // Two pixels inside the top or bottom edge puts the pointer clearly in the upper or lower
        // half of the row, whatever its height. This needs real geometry, hence the wait for the
        // layout.
        const QPoint at = target->mapToGlobal(onto < 0 ? QPoint(20, 2) : QPoint(20, target->height() - 2));
        // While held, a line shows where the row will land: in the gap the drop would take.
        bool lineShown = false;
        int lineY = 0;
        auto *line = list.findChild<QWidget *>(QStringLiteral("dropIndicator"));
        QVERIFY(line);
        // The callback runs while the button is held and just notes what it sees. The checks
        // follow after the drag, because a failing QCOMPARE returns from the function it stands
        // in, which here would be the lambda and not the test.
        drag(list.row(from)->dragHandle(), at, [&] {
            lineShown = line->isVisible();
            lineY = line->geometry().center().y();
        });
        // The line is expected in the first two rows of the table. In the third, 1 onto 1, the
        // drop would move nothing.
        QCOMPARE(lineShown, from != onto);
        if (lineShown) {
            // The gap lies at the top edge of the first row or at the bottom edge of the target.
            // The few pixels of tolerance leave room for the spacing between rows and the
            // thickness of the line.
            const int gap = onto < 0 ? target->geometry().top() : target->geometry().bottom();
            QVERIFY2(std::abs(lineY - gap) <= 8, qPrintable(QStringLiteral("%1 vs %2").arg(lineY).arg(gap)));
        }
        QStringList names;
        // Reduces "/m/b.mp4" to "b", so that the order reads like the table.
        for (const QString &path : f.edit.mergeFiles())
            names << QFileInfo(path).baseName();
        QCOMPARE(names, order);
        // The place first; what the file holds (here: that it cannot be read) after it.
        QVERIFY(
            find<QLabel>(*list.row(2), QStringLiteral("mergeRowPosition"))->text().startsWith(QStringLiteral("3번째")));
    }

    void mergeRowMovesWithTheKeyboard()
    {
        Fixture f;
        f.page.setSelectedTab(4);
        f.edit.addMergeFile(QStringLiteral("/m/a.mp4"));
        f.edit.addMergeFile(QStringLiteral("/m/b.mp4"));
        RowListView &list = f.get<MergePanel>("mergePanel")->list();
        // The handle takes the keyboard focus as well as the mouse, so a row can be moved without
        // dragging.
        list.row(0)->dragHandle()->setFocus();
        // Alt with Down moves the row one place, and with two rows that swaps them.
        QTest::keyClick(list.row(0)->dragHandle(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.edit.mergeFiles(), (QStringList{QStringLiteral("/m/b.mp4"), QStringLiteral("/m/a.mp4")}));
    }

    // Each edit through the page with the real FFmpeg, on a two-second 320 × 240 clip.
    void editsWriteBesideTheInput_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("button");
        // The length and the picture size the output should have, measured on the file and not
        // taken from the page.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QSize>("size");
        // Precise mode is chosen so that the length follows from the typed end of 1 s and not from
        // where the keyframes lie.
        QTest::newRow("precise trim") << 0 << Setup([](EditPage &page, EditProvider &) {
            find<SegmentedControl>(page, QStringLiteral("trimModeControl"))->segment(1)->click();
            QTest::keyClicks(find<QLineEdit>(page, QStringLiteral("trimEndSeconds")), QStringLiteral("1"));
        }) << "trimApplyButton" << 1.0 << QSize(320, 240);
        // A quarter turn swaps the sides, 320 × 240 to 240 × 320, and leaves the length alone.
        QTest::newRow("rotate 90") << 1 << Setup([](EditPage &page, EditProvider &) {
            find<OptionChip>(page, QStringLiteral("rotateChip_cw90"))->click();
        }) << "rotateApplyButton" << 2.0
                                   << QSize(240, 320);
        // The preset's size is taken as it stands: the 4:3 source comes out at 640 × 360, not
        // fitted to its own proportions.
        QTest::newRow("resize 360p") << 2 << Setup([](EditPage &page, EditProvider &) {
            find<OptionChip>(page, QStringLiteral("resolutionChip_360p"))->click();
        }) << "resizeApplyButton" << 2.0
                                     << QSize(640, 360);
        // Two seconds played at double speed last one.
        QTest::newRow("double speed") << 3 << Setup([](EditPage &page, EditProvider &) {
            find<OptionChip>(page, QStringLiteral("speedChip_2×"))->click();
        }) << "speedApplyButton" << 1.0
                                      << QSize(320, 240);
    }
    void editsWriteBesideTheInput()
    {
        QFETCH(int, tab);
        QFETCH(Setup, setup);
        QFETCH(QString, button);
        QFETCH(double, seconds);
        QFETCH(QSize, size);
        Fixture f(false);
        // Folder and file names hold spaces and Korean letters, so the paths must come through the
        // FFmpeg command line whole.
        MediaFixtures media(f.env.home(QStringLiteral("클립 폴더")));
        const QString clip = media.videoWithAudio(QStringLiteral("원본 clip.mp4"), 2.0);
        // Taken before the edit and compared at the end, to show that the input itself is not
        // written to.
        const QByteArray before = fileDigest(clip);
        f.edit.setCurrentFile(clip);
        f.page.setSelectedTab(tab);
        setup(f.page, f.edit);
        find<QAbstractButton>(f.page, button)->click();
        auto *outcome = f.get<EditOutcomeBar>("editOutcome");
        // The running state is awaited first. The wait after it ends on any other state, so it
        // would be satisfied at once by the state from before the edit.
        QTRY_COMPARE(outcome->state(), EditOutcomeBar::State::running);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->state() != EditOutcomeBar::State::running, 60000);
        QCOMPARE(outcome->state(), EditOutcomeBar::State::succeeded);
        // The result is read after the success check, because it is dereferenced without a test of
        // its own.
        const QString output = f.edit.lastResult()->outputPath;
        QVERIFY2(outcome->text().contains(QFileInfo(output).fileName()), qPrintable(outcome->text()));
        QCOMPARE(QFileInfo(output).absolutePath(), QFileInfo(clip).absolutePath());
        const Probed made = probe(output);
        // Output lengths fall on whole video frames and audio packets, so a quarter of a second is
        // allowed. That is still far less than the gap between the lengths expected in the table.
        QVERIFY2(std::abs(made.seconds - seconds) < 0.25, qPrintable(QString::number(made.seconds)));
        QCOMPARE(QSize(made.width, made.height), size);
        QCOMPARE(fileDigest(clip), before);
    }

    void mergeJoinsBesideTheFirstFile()
    {
        Fixture f(false);
        // The two clips lie in different folders. In a shared one, the check that the output lands
        // beside the first file could not tell the first from the second.
        MediaFixtures first(f.env.home(QStringLiteral("first")));
        MediaFixtures second(f.env.home(QStringLiteral("second")));
        const QString a = first.videoWithAudio(QStringLiteral("a.mp4"), 2.0);
        const QString b = second.videoWithAudio(QStringLiteral("b.mp4"), 1.0);
        f.edit.setCurrentFile(a);
        f.page.setSelectedTab(4);
        f.dialogs.picks.enqueue(PickResult{{a, b}, std::nullopt});
        find<QPushButton>(*f.get<QWidget>("mergeDropZone"), QStringLiteral("dropZoneBrowse"))->click();
        f.get<ToolbarButton>("mergeApplyButton")->click();
        auto *outcome = f.get<EditOutcomeBar>("editOutcome");
        // Waits until the bar is neither hidden nor running instead of asking to see it running,
        // so a merge that ends between two polls is not missed.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->state() != EditOutcomeBar::State::running
                                     && outcome->state() != EditOutcomeBar::State::hidden,
                                 60000);
        QCOMPARE(outcome->state(), EditOutcomeBar::State::succeeded);
        const QString output = f.edit.lastResult()->outputPath;
        QVERIFY(outcome->text().contains(QFileInfo(output).fileName()));
        QVERIFY(QFileInfo(output).fileName().startsWith(QLatin1String("merged_")));
        QCOMPARE(QFileInfo(output).absolutePath(), QFileInfo(a).absolutePath());
        // 2 s and 1 s joined make 3 s, with some room for packet boundaries.
        QVERIFY(std::abs(probe(output).seconds - 3.0) < 0.3);
    }

    void cancelledEditLeavesNoOutput()
    {
        Fixture f(false);
        MediaFixtures media(f.env.home(QStringLiteral("slow")));
        // Noise compresses badly and takes long to encode, so the edit is still under way when it
        // is cancelled.
        const QString clip = media.grainy(QStringLiteral("grainy.mp4"), 8.0);
        f.edit.setCurrentFile(clip);
        f.page.setSelectedTab(3);
        f.get<OptionChip>("speedChip_0.5×")->click(); // re-encodes sixteen seconds of noise
        f.get<ToolbarButton>("speedApplyButton")->click();
        auto *outcome = f.get<EditOutcomeBar>("editOutcome");
        // Compared without waiting: the click itself has to put the bar into the running state, so
        // that the cancel button is there for the next step.
        QCOMPARE(outcome->state(), EditOutcomeBar::State::running);
        QVERIFY(outcome->text().startsWith(QStringLiteral("속도 변경 중...")));
        f.get<QPushButton>("editCancelButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->state(), EditOutcomeBar::State::cancelled, 30000);
        // The folder held nothing but the clip, so a partly written output would show up in this
        // listing.
        QCOMPARE(QDir(QFileInfo(clip).absolutePath()).entryList(QDir::Files), QStringList{"grainy.mp4"});
    }

    void failedEditSaysWhy()
    {
        Fixture f(false);
        const QString bogus = f.env.home(QStringLiteral("not media.mp4"));
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name promises a video, but the content is plain text, so the failure comes from
        // reading the file.
        file.write("plain text");
        file.close();
        f.edit.setCurrentFile(bogus);
        f.page.setSelectedTab(1);
        // Clicked with no wait after choosing the file, before the page has had a chance to read
        // it. The button is therefore still on, and the edit has to fail by itself with a readable
        // reason.
        f.get<ToolbarButton>("rotateApplyButton")->click();
        auto *outcome = f.get<EditOutcomeBar>("editOutcome");
        QTRY_VERIFY_WITH_TIMEOUT(outcome->state() == EditOutcomeBar::State::failed, 30000);
        QVERIFY2(
            outcome->text().startsWith(QStringLiteral("회전 실패\nnot media.mp4: 미디어 파일로 읽을 수 없습니다.")),
            qPrintable(outcome->text()));
        // Once the page has read the file itself, it says so before anything is tried.
        QTRY_VERIFY(f.get<QWidget>("rotateRefusal")->isVisibleTo(&f.page));
        // The same file is now refused in advance, so the button that could be clicked a moment
        // ago is off.
        QVERIFY(!f.get<ToolbarButton>("rotateApplyButton")->isEnabled());
    }

    // What cannot work is said on the page, and its button is off, before FFmpeg is asked.
    void editsThatCannotApplySayWhy_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("reason");
        QTest::newRow("trim past the end")
            << 0 << "trimApplyButton"
            << "trimRefusal"
            << "시작 시간이 파일 길이(2.0초)를 넘습니다. 파일 길이 안에서 구간을 고르세요.";
        QTest::newRow("rotate sound only") << 1 << "rotateApplyButton"
                                           << "rotateRefusal"
                                           << "오디오만 있는 파일은 회전할 수 없습니다. 영상이 있는 파일을 고르세요.";
        QTest::newRow("flip sound only") << 1 << "flipApplyButton"
                                         << "flipRefusal"
                                         << "오디오만 있는 파일은 뒤집을 수 없습니다. 영상이 있는 파일을 고르세요.";
        QTest::newRow("resize sound only")
            << 2 << "resizeApplyButton"
            << "resizeRefusal"
            << "오디오만 있는 파일은 해상도를 바꿀 수 없습니다. 영상이 있는 파일을 고르세요.";
        // The 3 is a marker and not a tab index: the test takes it as the resize tab with an
        // impossible size and changes it to 2 before selecting the tab.
        QTest::newRow("resize to a negative width")
            << 3 << "resizeApplyButton"
            << "resizeRefusal"
            << "너비와 높이는 2에서 16384 사이의 픽셀 수여야 합니다 (지금 -640×1080).";
    }
    void editsThatCannotApplySayWhy()
    {
        // QFETCH makes a local copy, so the test may change the tab further down without touching
        // the table.
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, notice);
        QFETCH(QString, reason);
        Fixture f(false);
        MediaFixtures media(f.env.home(QStringLiteral("media")));
        // Each branch prepares one kind of refusal. Here a range from 30 s to 40 s is valid in
        // itself but lies beyond the end of a two-second clip.
        if (tab == 0) {
            f.edit.setCurrentFile(media.videoWithAudio(QStringLiteral("clip.mp4"), 2.0));
            f.edit.setTrimStart(30s);
            f.edit.setTrimEnd(40s);
        } else if (tab == 3) { // the resize tab, with a size no picture can have
            // The clip has a picture, so the size is the one thing left to refuse.
            f.edit.setCurrentFile(media.videoWithAudio(QStringLiteral("clip.mp4"), 2.0));
            f.edit.setTargetResolution(-640, 1080);
            tab = 2;
        } else {
            // Covers the rotate, flip and resize rows, which need a picture that a sound file does
            // not have.
            f.edit.setCurrentFile(media.audioOnly(QStringLiteral("sound.m4a"), 2.0));
        }
        f.page.setSelectedTab(tab);
        auto *shown = find<Notice>(f.page, notice);
        // The refusal depends on what the file holds, so it appears after the file has been read.
        // isVisibleTo() asks whether the notice would show with the page, whatever the window
        // itself is doing.
        QTRY_VERIFY(shown->isVisibleTo(&f.page));
        QCOMPARE(shown->text(), reason);
        QVERIFY(!find<ToolbarButton>(f.page, button)->isEnabled());
        // The reason stands in two places, the notice and the tooltip of the disabled button, and
        // both must say the same.
        QCOMPARE(find<ToolbarButton>(f.page, button)->toolTip(), reason);
        QTRY_VERIFY(f.get<CurrentFileCard>("currentFileCard")->details().startsWith(QStringLiteral("길이 0:00:02.0")));
    }

    // Files unlike in size and rate: the rows say what each holds, the plain merge is refused
    // with the difference named, and the re-encoding merge it offers makes one right file.
    void unlikeFilesMergeOnceReencoded()
    {
        Fixture f(false);
        MediaFixtures media(f.env.home(QStringLiteral("media")));
        const QString small = media.videoWithAudio(QStringLiteral("small.mp4"), 1.0);
        // Differs from the first clip in size, and its 1.5 s tells the two rows apart by length as
        // well.
        const QString wide = media.sizedClip(QStringLiteral("wide.mp4"), 1.5, QStringLiteral("640x360"), 30);
        f.edit.setCurrentFile(small);
        f.page.setSelectedTab(4);
        f.edit.addMergeFile(small);
        f.edit.addMergeFile(wide);
        auto *refusal = f.get<Notice>("mergeRefusal");
        // Both files have to be read before they can be compared, so the refusal is waited for.
        QTRY_VERIFY(refusal->isVisibleTo(&f.page));
        QVERIFY2(refusal->text().contains(QStringLiteral("해상도(320x240, 640x360)")), qPrintable(refusal->text()));
        QVERIFY(!f.get<ToolbarButton>("mergeApplyButton")->isEnabled());
        RowListView &list = f.get<MergePanel>("mergePanel")->list();
        QCOMPARE(find<QLabel>(*list.row(1), QStringLiteral("mergeRowPosition"))->text(),
                 QStringLiteral("2번째 · h264 640x360 30fps · aac 48kHz · 0:00:01.5"));
        // The way out is offered beside the refusal: re-encoding brings both files to one form,
        // after which they can be joined.
        auto *reencode = f.get<QPushButton>("mergeReencodeButton");
        QVERIFY(reencode->isVisibleTo(&f.page));
        reencode->click();
        auto *outcome = f.get<EditOutcomeBar>("editOutcome");
        QTRY_VERIFY_WITH_TIMEOUT(outcome->state() != EditOutcomeBar::State::running
                                     && outcome->state() != EditOutcomeBar::State::hidden,
                                 60000);
        QCOMPARE(outcome->state(), EditOutcomeBar::State::succeeded);
        // 1 s and 1.5 s together make 2.5 s, so neither clip was left out.
        QVERIFY(std::abs(probe(f.edit.lastResult()->outputPath).seconds - 2.5) < 0.3);
    }
};

// Supplies main() and the application object that widgets need. The Q_OBJECT class lives in this
// source file and not in a header, so its moc output is included right after.
QTEST_MAIN(TestEditPage)
#include "tst_edit_page.moc"
