// The recipe's settings panels and the task progress list, each driven as its owner drives it:
// given a record, acted on like a user, judged by the records it hands on and what it shows.
#include "base/platform/reveal_file.h"
#include "models/convert_task.h"
#include "widget_actions.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/pill.h"
#include "widgets/common/rows/display_file_name.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/tasks/task_card.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/convert/audio_settings_panel.h"
#include "widgets/convert/task_list_progress.h"
#include "widgets/convert/video_settings_panel.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <optional>

using widgetactions::find;

namespace {

// Visibility is asked relative to root, so it reads the panel's own hide and show decisions even
// when root was never shown on screen, as with the card in taskCards. The lookup result is used at
// once, so this suits only names that exist; a control that must not exist is tested with
// findChild instead.
bool shown(QWidget &root, const QString &name)
{
    return find<QWidget>(root, name)->isVisibleTo(&root);
}

// Plays the owner: keeps every record handed on and gives it back, as the convert page does.
template<class Panel, class Record>
struct Owner
{
    // The handler runs inside the panel's emit, so by the time a click() returns, the record is
    // both stored and given back, and panel.settings() can be read straight away. It captures
    // this, so an Owner must stay where it was built. setSettings must not emit settingsChanged
    // itself, or this handler would call itself without end.
    explicit Owner(Panel &panel)
    {
        QObject::connect(&panel, &Panel::settingsChanged, &panel, [this, &panel](const Record &record) {
            handed.append(record);
            panel.setSettings(record);
        });
    }
    // Oldest first. Tests compare its size as well as its last entry, which shows that one action
    // handed on one record and no more.
    QList<Record> handed;
};

using TaskPtr = std::shared_ptr<ConvertTask>;

// The output path, settings and media info are the same for every task; a test sets whatever else
// it needs, such as progress or eta, on the returned object. Since the pointer is shared, a later
// change is seen by the model or list that was given the same task.
TaskPtr task(TaskStatus status, const QString &input = QStringLiteral("/in/clip.mp4"),
             std::optional<QString> error = std::nullopt)
{
    auto made = std::make_shared<ConvertTask>(input, QStringLiteral("/out/clip_converted.mp4"), ConvertSettings{},
                                              MediaInfo{});
    made->status = status;
    made->errorMessage = std::move(error);
    return made;
}

} // namespace

// Test columns travel through QVariant, so the types used with addColumn and QFETCH must be known
// as metatypes. The macro has to stand at global scope and before the first use of the type, hence
// its place between the unnamed namespace and the class.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(TaskPtr)
Q_DECLARE_METATYPE(QualityMode)
Q_DECLARE_METATYPE(VideoCodec)

class TestConvertPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows
    // for the one it is named after. This test only reads, so it needs no Owner to give records
    // back.
    void standardVideoSettingsAsShown()
    {
        VideoSettingsPanel panel;
        panel.setSettings(VideoSettings::standard());
        panel.show();
        QCOMPARE(find<SegmentedControl>(panel, "videoCodec")->currentIndex(), 0);
        QCOMPARE(find<SegmentedControl>(panel, "qualityMode")->currentIndex(), 0);
        QCOMPARE(find<QLabel>(panel, "crfValue")->text(), QStringLiteral("23"));
        QCOMPARE(find<QLabel>(panel, "crfWord")->text(), QStringLiteral("고품질"));
        QCOMPARE(find<QLabel>(panel, "crfDescription")->text(), QStringLiteral("권장 설정, 품질과 크기의 균형"));
        QVERIFY(find<OptionChip>(panel, "resolutionOriginal")->isChecked());
        QCOMPARE(find<SegmentedControl>(panel, "encodingSpeed")->currentIndex(), 2);
        // No accelerators were given to this panel, so the choice stays hidden;
        // choiceOfNoneClearsOnlyThatField gives one and finds it visible.
        QVERIFY(!shown(panel, "hardwareAccel"));
        QCOMPARE(find<SegmentedControl>(panel, "videoCodec")->segment(3)->toolTip(), QStringLiteral("WebM용"));
    }

    // The rows sit on the edges of the ranges: 18 is the last of the best quality and 19 starts
    // the next range, which also holds the standard 23, while 28 and 29 lie on either side of
    // another edge. 29 and 36 share a description but not a word, so the two texts do not follow
    // the same ranges.
    void crfWords_data()
    {
        QTest::addColumn<int>("crf");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("description");
        QTest::newRow("18") << 18 << "최고 품질"
                            << "시각적으로 무손실에 가까움, 파일 크기 큼";
        QTest::newRow("19") << 19 << "고품질"
                            << "권장 설정, 품질과 크기의 균형";
        QTest::newRow("28") << 28 << "적당"
                            << "적당한 품질, 작은 파일 크기";
        QTest::newRow("29") << 29 << "저품질"
                            << "품질 손실 있음, 매우 작은 파일 크기";
        QTest::newRow("36") << 36 << "매우 저품질"
                            << "품질 손실 있음, 매우 작은 파일 크기";
    }
    void crfWords()
    {
        QFETCH(int, crf);
        QFETCH(QString, word);
        QFETCH(QString, description);
        VideoSettingsPanel panel;
        panel.setSettings(VideoSettings::standard().copyWith({.crf = crf}));
        // The panel is not shown here; the texts must be right as soon as setSettings returns.
        QCOMPARE(find<QLabel>(panel, "crfWord")->text(), word);
        QCOMPARE(find<QLabel>(panel, "crfDescription")->text(), description);
    }

    // Bitrate mode with no bitrate shows 5000 kbps without writing it into the record.
    void bitrateModeShowsADefaultWithoutSettingIt()
    {
        VideoSettingsPanel panel;
        Owner<VideoSettingsPanel, VideoSettings> owner(panel);
        panel.setSettings(VideoSettings::standard());
        panel.show();
        find<SegmentedControl>(panel, "qualityMode")->segment(1)->click();
        // The click hands on one record, and the Owner gives it back without a bitrate. The 5000
        // checked below is therefore what the panel draws for a missing value, in the field, the
        // label and the slider alike.
        QCOMPARE(owner.handed.size(), 1);
        QCOMPARE(owner.handed.last().qualityMode, QualityMode::bitrate);
        QVERIFY(!owner.handed.last().bitrate);
        QCOMPARE(find<QLineEdit>(panel, "bitrateField")->text(), QStringLiteral("5000"));
        QCOMPARE(find<QLabel>(panel, "bitrateValue")->text(), QStringLiteral("5000 kbps"));
        QCOMPARE(find<QSlider>(panel, "bitrateSlider")->value(), 5000);
        // The slider moves in steps of 500 and sets the rate in bits per second.
        find<QSlider>(panel, "bitrateSlider")->setValue(7730);
        // 7730 is not a multiple of 500 and lands on 7500, which times 1000 gives 7,500,000 bits
        // per second in the record, while the field goes on showing kbps.
        QCOMPARE(owner.handed.last().bitrate, std::optional<qint64>(7'500'000));
        QCOMPARE(find<QLineEdit>(panel, "bitrateField")->text(), QStringLiteral("7500"));
    }

    // bitrate and targetSize are what the record must hold after Return, with an empty optional
    // for no value. shownAfter is the text left in the field, and chosenChip names the one size
    // chip that must be checked, if there is one.
    void typedNumbers_data()
    {
        QTest::addColumn<QualityMode>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("bitrate");
        QTest::addColumn<std::optional<double>>("targetSize");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("chosenChip");
        QTest::newRow("2500 kbps") << QualityMode::bitrate << "bitrateField"
                                   << "2500" << std::optional<qint64>(2'500'000) << std::optional<double>() << "2500"
                                   << QString();
        // The field already shows 5000 before typing, but only as a default. The typed number must
        // still reach the record, so comparing it with the displayed text is not enough to decide
        // that nothing changed.
        QTest::newRow("the default typed sets it")
            << QualityMode::bitrate << "bitrateField"
            << "5000" << std::optional<qint64>(5'000'000) << std::optional<double>() << "5000" << QString();
        // A bitrate must be a whole number of kbps, unlike a target size, where 7.5 is accepted
        // below. The record had no bitrate, so the field goes back to the default 5000.
        QTest::newRow("2.5 kbps is no bitrate")
            << QualityMode::bitrate << "bitrateField"
            << "2.5" << std::optional<qint64>() << std::optional<double>() << "5000" << QString();
        // The range of the slider does not limit what can be typed: neither the record nor the
        // field is cut down to the slider's maximum.
        QTest::newRow("90000 kbps beyond the slider")
            << QualityMode::bitrate << "bitrateField"
            << "90000" << std::optional<qint64>(90'000'000) << std::optional<double>() << "90000" << QString();
        QTest::newRow("0 kbps refused") << QualityMode::bitrate << "bitrateField"
                                        << "0" << std::optional<qint64>() << std::optional<double>() << "5000"
                                        << QString();
        QTest::newRow("negative kbps refused")
            << QualityMode::bitrate << "bitrateField"
            << "-800" << std::optional<qint64>() << std::optional<double>() << "5000" << QString();
        QTest::newRow("7.5 MB") << QualityMode::targetSize << "targetSizeField"
                                << "7.5" << std::optional<qint64>() << std::optional<double>(7.5) << "7.5" << QString();
        QTest::newRow("25 MB selects its chip")
            << QualityMode::targetSize << "targetSizeField"
            << "25" << std::optional<qint64>() << std::optional<double>(25.0) << "25"
            << "targetSize25";
        // Refused input falls back to the 2.0 MB that the test puts in the starting record, and a
        // whole size is shown without decimals, as "2".
        QTest::newRow("letters ignored") << QualityMode::targetSize << "targetSizeField"
                                         << "ab" << std::optional<qint64>() << std::optional<double>(2.0) << "2"
                                         << QString();
        QTest::newRow("no size refused") << QualityMode::targetSize << "targetSizeField"
                                         << "0" << std::optional<qint64>() << std::optional<double>(2.0) << "2"
                                         << QString();
    }
    // A typed number counts when typing ends, and only when it can be one: until then the
    // record keeps its value, and what cannot be one gives the field its value back.
    void typedNumbers()
    {
        QFETCH(QualityMode, mode);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, bitrate);
        QFETCH(std::optional<double>, targetSize);
        QFETCH(QString, shownAfter);
        QFETCH(QString, chosenChip);
        VideoSettingsPanel panel;
        Owner<VideoSettingsPanel, VideoSettings> owner(panel);
        // Bitrate rows start with no bitrate, so a refused entry must leave it unset. Size rows
        // start at 2.0, a value that can be told from both "no size" and the sizes of the four
        // chips.
        VideoSettings start = VideoSettings::standard().copyWith({.qualityMode = mode});
        if (mode == QualityMode::targetSize)
            start.targetSizeMb = 2.0;
        panel.setSettings(start);
        panel.show();
        auto *edit = find<QLineEdit>(panel, field);
        edit->setFocus();
        // The typed keys must replace the text already there; without the selection they would be
        // added to it, and 2500 could end up joined to the default 5000.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // The field must take every character, including the letters and the minus sign of the
        // refused rows. Refusal happens when typing ends, not key by key.
        QCOMPARE(edit->text(), typed);
        // Comparing the JSON covers the whole record, so a change to some other field while typing
        // would be caught too.
        QVERIFY(panel.settings().toJson() == start.toJson()); // nothing counts while typing
        QTest::keyClick(edit, Qt::Key_Return);
        // The message prints the bitrate that was found, with -1 standing for none.
        QVERIFY2(panel.settings().bitrate == bitrate,
                 qPrintable(QString::number(panel.settings().bitrate.value_or(-1))));
        QCOMPARE(panel.settings().targetSizeMb, targetSize);
        QCOMPARE(edit->text(), shownAfter);
        // All four chips are checked in every row, so a chip left selected beside the right one
        // fails the test, as does any selected chip when the row names none.
        for (const char *chip : {"targetSize10", "targetSize25", "targetSize50", "targetSize100"})
            QCOMPARE(find<OptionChip>(panel, QString::fromLatin1(chip))->isChecked(),
                     chosenChip == QLatin1String(chip));
    }

    void choiceOfNoneClearsOnlyThatField()
    {
        VideoSettingsPanel panel;
        Owner<VideoSettingsPanel, VideoSettings> owner(panel);
        VideoSettings start = VideoSettings::standard();
        start.copyStream = true; // the lossless preset's record: no control turns the copy off
        // Set along with copyStream so that there are values outside the clicked fields; both must
        // survive all the choices below.
        start.twoPass = true;
        // One accelerator gives the combo box its entry at index 1, after the software entry at
        // index 0.
        panel.setAccelerators({HardwareAccel::nvenc});
        panel.setSettings(start);
        panel.show();
        find<OptionChip>(panel, "resolution_fhd")->click();
        QCOMPARE(panel.settings().resolution, std::optional<Resolution>(Resolution{1920, 1080}));
        QVERIFY(find<OptionChip>(panel, "resolution_fhd")->isChecked());
        find<OptionChip>(panel, "resolutionOriginal")->click();
        // The original size is stored as no resolution at all, not as a size of its own.
        QVERIFY(!panel.settings().resolution);
        QVERIFY(find<OptionChip>(panel, "resolutionOriginal")->isChecked());
        QVERIFY(!find<OptionChip>(panel, "resolution_fhd")->isChecked());
        auto *hw = find<QComboBox>(panel, "hardwareAccel");
        QVERIFY(hw->isVisibleTo(&panel));
        QCOMPARE(hw->itemText(0), QStringLiteral("소프트웨어 (CPU)"));
        hw->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt keeps for choices made by
        // the user, so the test emits it by hand. Both steps are needed: the first moves the
        // selection and the second reports it.
        Q_EMIT hw->activated(1);
        QCOMPARE(panel.settings().hwAccel, HardwareAccel::nvenc);
        hw->setCurrentIndex(0);
        Q_EMIT hw->activated(0);
        QCOMPARE(panel.settings().hwAccel, HardwareAccel::none);
        find<SegmentedControl>(panel, "videoCodec")->segment(1)->click();
        QCOMPARE(panel.settings().codec, VideoCodec::h265);
        QVERIFY(panel.settings().copyStream);
        QVERIFY(panel.settings().twoPass);
        QCOMPARE(panel.settings().crf, 23);
        // One record for each choice: full HD, original, nvenc, software and h265. Moving the
        // combo box index from code must not have handed on a record of its own.
        QCOMPARE(owner.handed.size(), 5);
    }

    void codecNotOfferedSelectsNoSegment_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::newRow("h266") << VideoCodec::h266;
        QTest::newRow("prores") << VideoCodec::prores;
        QTest::newRow("copy") << VideoCodec::copy;
    }
    void codecNotOfferedSelectsNoSegment()
    {
        QFETCH(VideoCodec, codec);
        VideoSettingsPanel panel;
        panel.setSettings(VideoSettings::standard().copyWith({.codec = codec}));
        // -1 means that no segment is selected. Falling back to index 0 would show the standard
        // codec for a record that holds another one.
        QCOMPARE(find<SegmentedControl>(panel, "videoCodec")->currentIndex(), -1);
    }

    // Every choice is one record built from the given one; nothing else is handed on.
    void audioChoicesKeepTheRest()
    {
        AudioSettingsPanel panel;
        Owner<AudioSettingsPanel, AudioSettings> owner(panel);
        AudioSettings start;
        // These three values belong to other controls than the codec chips, so the first codec
        // change must carry them along.
        start.bitrate = 192000;
        start.channels = 2;
        start.normalize = true;
        panel.setSettings(start);
        panel.show();
        QCOMPARE(find<QLabel>(panel, "audioBitrateDescription")->text(), QStringLiteral("좋은 품질, 음악 감상용"));
        find<OptionChip>(panel, "audioCodecFLAC")->click();
        QCOMPARE(owner.handed.size(), 1);
        QCOMPARE(panel.settings().codec, AudioCodec::flac);
        QCOMPARE(panel.settings().bitrate, 192000);
        QVERIFY(panel.settings().normalize);
        // FLAC hides the bitrate chips but leaves 192000 in the record. That is why the 192 chip
        // is checked again as soon as Opus brings the chips back.
        QVERIFY(!shown(panel, "audioBitrateChips"));
        QCOMPARE(find<QLabel>(panel, "audioCodecDescription")->text(), QStringLiteral("무손실 압축, 음질 보존"));
        find<OptionChip>(panel, "audioCodecOpus")->click();
        QVERIFY(shown(panel, "audioBitrateChips"));
        QVERIFY(find<OptionChip>(panel, "audioBitrate192")->isChecked());
        find<SegmentedControl>(panel, "audioChannels")->segment(0)->click();
        // The first segment stands for no channel count: it clears the value and leaves the codec
        // as it was.
        QVERIFY(!panel.settings().channels);
        QCOMPARE(panel.settings().codec, AudioCodec::opus);

        find<QPushButton>(panel, "audioCopyButton")->click();
        QVERIFY(panel.settings().copyStream);
        QVERIFY(!panel.settings().channels);
        // Unlike a codec change, switching to copy does not keep the processing choices: normalize
        // was set in the starting record and is now off.
        QVERIFY(!panel.settings().normalize);
        QVERIFY(shown(panel, "audioCopyBox"));
        find<QPushButton>(panel, "audioChangeButton")->click();
        QVERIFY(!panel.settings().copyStream);
        // Leaving copy does not bring back the earlier choice of Opus at 192000; the record goes
        // to AAC at 128000, and the chips follow.
        QCOMPARE(panel.settings().codec, AudioCodec::aac);
        QCOMPARE(panel.settings().bitrate, 128000);
        QVERIFY(!shown(panel, "audioCopyBox"));
        QVERIFY(find<OptionChip>(panel, "audioBitrate128")->isChecked());
    }

    void chipsAnswerTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void chipsAnswerTheKeyboard()
    {
        QFETCH(int, key);
        AudioSettingsPanel panel;
        Owner<AudioSettingsPanel, AudioSettings> owner(panel);
        panel.setSettings(AudioSettings{});
        panel.show();
        // A widget gets real keyboard focus only in an active window, so the test waits for that
        // before focusing the chip.
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        auto *chip = find<OptionChip>(panel, "audioCodecWAV");
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key(key));
        // keyClick sends a press and a release, and the pair must count as a single choice.
        QCOMPARE(owner.handed.size(), 1);
        QCOMPARE(panel.settings().codec, AudioCodec::wav);
        QVERIFY(chip->isChecked());
    }

    void audioBitrateWords_data()
    {
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<QString>("description");
        QTest::newRow("96") << 96'000LL << "작은 파일, 일반적인 품질";
        // The rate is judged in whole kbps with the rest dropped: 96,900 / 1000 gives 96, still in
        // the lowest range, while 97,000 is the first rate in the next. 256 and 257 mark the top
        // edge in the same way.
        QTest::newRow("96.9 counts as 96") << 96'900LL << "작은 파일, 일반적인 품질";
        QTest::newRow("97") << 97'000LL << "표준 품질, 대부분의 용도에 적합";
        QTest::newRow("256") << 256'000LL << "높은 품질, 오디오파일용";
        QTest::newRow("257") << 257'000LL << "최고 품질, 전문 용도";
    }
    void audioBitrateWords()
    {
        QFETCH(qint64, bitrate);
        QFETCH(QString, description);
        // The wording is a static function of the rate alone, so no panel has to be built.
        QCOMPARE(AudioSettingsPanel::bitrateDescription(bitrate), description);
    }

    // status is an int because TaskStatus is not among the metatypes declared above. Each button
    // list must keep the order cancel, retry, remove, reveal, since the test collects the visible
    // ones in that order and compares the lists as they stand.
    void taskCards_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("errorLine");
        QTest::newRow("running") << int(TaskStatus::running) << QString() << QStringList{"cancel"} << true << false;
        QTest::newRow("paused") << int(TaskStatus::paused) << QString() << QStringList{"remove"} << false << false;
        QTest::newRow("completed") << int(TaskStatus::completed) << QString() << QStringList{"remove", "reveal"}
                                   << false << false;
        QTest::newRow("failed with a message")
            << int(TaskStatus::failed) << "FFmpegException: boom" << QStringList{"retry", "remove"} << false << true;
        // A failure without a message keeps the same buttons but shows no error line, so the line
        // depends on the message and not on the status alone.
        QTest::newRow("failed without a message")
            << int(TaskStatus::failed) << QString() << QStringList{"retry", "remove"} << false << false;
        QTest::newRow("cancelled") << int(TaskStatus::cancelled) << QString() << QStringList{"retry", "remove"} << false
                                   << false;
        QTest::newRow("queued") << int(TaskStatus::queued) << QString() << QStringList{"remove"} << false << false;
    }
    void taskCards()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QStringList, buttons);
        QFETCH(bool, bar);
        QFETCH(bool, errorLine);
        TaskListModel model;
        // An empty text in the row becomes a task with no message at all, rather than one whose
        // message is empty.
        model.setTasks({task(TaskStatus(status), QStringLiteral("/in/clip.mp4"),
                             error.isEmpty() ? std::nullopt : std::optional<QString>(error))});
        TaskCard card(TaskCard::Kind::progressList);
        card.bind(model.index(0));
        QStringList visible;
        for (const char *name : {"cancel", "retry", "remove", "reveal"})
            if (shown(card, QString::fromLatin1(name) + QStringLiteral("TaskButton")))
                visible << QString::fromLatin1(name);
        QCOMPARE(visible, buttons);
        // Pausing belongs to the batch dialog; this list does not offer it at all.
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("pauseTaskButton")));
        QCOMPARE(shown(card, "taskBar"), bar);
        QCOMPARE(shown(card, "taskError"), errorLine);
        QVERIFY(!shown(card, "taskStatusText"));
        // Named as the platform names its file manager: "파일 관리자에서 보기" on Linux.
        QCOMPARE(find<IconButton>(card, "revealTaskButton")->toolTip(),
                 platform::fileManagerName() + QStringLiteral("에서 보기"));
#ifdef Q_OS_LINUX
        QCOMPARE(platform::fileManagerName(), QStringLiteral("파일 관리자"));
#endif
    }

    void runningCardShowsPercentAndRemainingTime()
    {
        TaskPtr running = task(TaskStatus::running);
        running->progress = 0.4237;
        running->eta = std::chrono::seconds(123);
        TaskListModel model;
        model.setTasks({running});
        TaskCard card(TaskCard::Kind::progressList);
        card.bind(model.index(0));
        // 0.4237 is 42.37 percent, rounded to one decimal as 42.4.
        QCOMPARE(find<QLabel>(card, "taskPercent")->text(), QStringLiteral("42.4%"));
        // 123 seconds are 2 * 60 + 3, shown as 2 minutes 3 seconds.
        QCOMPARE(find<QLabel>(card, "taskRemaining")->text(), QStringLiteral("남은 시간: 2분 3초"));
        // The same task is changed in place, then the model gets it again and the card is bound
        // again so that it reads the new state. Without an estimate the remaining time is hidden.
        running->eta.reset();
        model.setTasks({running});
        card.bind(model.index(0));
        QVERIFY(!shown(card, "taskRemaining"));
    }

    // Both kinds of slash separate names on every platform, so a Windows path is cut correctly on
    // Linux too. In the mixed row the last separator is the backslash, which leaves b.mp4 and not
    // a\b.mp4. A path with no separator is its own name.
    void namesOfPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("mixed separators") << "C:/a\\b.mp4"
                                          << "b.mp4";
        QTest::newRow("windows") << "C:\\v\\x.mkv"
                                 << "x.mkv";
        QTest::newRow("posix") << "/home/u/여름.mp4"
                               << "여름.mp4";
        QTest::newRow("bare") << "clip.mp4"
                              << "clip.mp4";
    }
    void namesOfPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(displayFileName(path), name);
    }

    void queuedOnlyListHasNoChips()
    {
        TaskListProgress list;
        list.setTasks({task(TaskStatus::queued), task(TaskStatus::queued)});
        for (const char *chip : {"runningChip", "pendingChip", "completedChip", "failedChip"})
            QVERIFY2(!shown(list, QString::fromLatin1(chip)), chip);
        // Queued tasks have no chip here but still count in the total.
        QCOMPARE(find<QLabel>(list, "overallCount")->text(), QStringLiteral("0 / 2 완료"));
        // Clearing a list that was filled must swap the content for the empty notice, not leave an
        // empty content area behind.
        list.setTasks({});
        QVERIFY(shown(list, "taskListEmpty"));
        QVERIFY(!shown(list, "taskListContent"));
    }

    void summaryCountsByStatus()
    {
        TaskListProgress list;
        list.setTasks({task(TaskStatus::running), task(TaskStatus::pending), task(TaskStatus::pending),
                       task(TaskStatus::completed), task(TaskStatus::failed), task(TaskStatus::cancelled)});
        QCOMPARE(find<Pill>(list, "runningChip")->text(), QStringLiteral("1 진행 중"));
        QCOMPARE(find<Pill>(list, "pendingChip")->text(), QStringLiteral("2 대기"));
        QCOMPARE(find<Pill>(list, "completedChip")->text(), QStringLiteral("1 완료"));
        // The cancelled task is not counted as failed, and the overall count below includes it
        // only in the total: 1 completed out of 6.
        QCOMPARE(find<Pill>(list, "failedChip")->text(), QStringLiteral("1 실패"));
        QCOMPARE(find<QLabel>(list, "overallCount")->text(), QStringLiteral("1 / 6 완료"));
    }

    // A tick of one task keeps every card and repaints only the ticking one.
    void aTickUpdatesOneCard()
    {
        TaskListProgress list;
        QList<TaskPtr> tasks;
        for (int i = 0; i < 5; ++i)
            tasks << task(TaskStatus::running, QStringLiteral("/in/%1.mp4").arg(i));
        // Tall enough to give the five cards room, since a label outside the visible area gets no
        // paint event and could not be counted.
        list.resize(500, 900);
        list.show();
        list.setTasks(tasks);
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Lets the first paints of the new window pass before counting starts; otherwise they
        // would be taken for the effect of the tick.
        QTest::qWait(50);
        const QList<TaskCard *> before = list.cards();
        struct PaintCounter : QObject
        {
            QHash<QObject *, int> paints;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints[watched];
                // Returning false passes the event on, so the labels still paint as usual while
                // being counted.
                return false;
            }
        } counter;
        // Only the percent labels are watched, one in each card, so a repaint of a card shows up
        // under its own label.
        for (QWidget *child : list.findChildren<QWidget *>(QStringLiteral("taskPercent")))
            child->installEventFilter(&counter);
        tasks[3]->progress = 0.5;
        // The list gets the same five pointers again, so comparing pointers cannot tell which task
        // moved; the change has to be found in the task's values.
        list.setTasks(tasks);
        // Repaints are delivered by the event loop, so it must run for a while before the counts
        // mean anything.
        QTest::qWait(100);
        // The same card objects in the same order: a tick must not rebuild them.
        QCOMPARE(list.cards(), before);
        // The hash has one entry for each label painted, so this limits which labels repaint, not
        // how often the one at index 3 does.
        QCOMPARE(counter.paints.size(), 1);
        QCOMPARE(counter.paints.begin().key(), before.at(3)->findChild<QLabel *>(QStringLiteral("taskPercent")));
    }

    void cardActionsReachTheirTask()
    {
        TaskListProgress list;
        const TaskPtr done = task(TaskStatus::completed);
        const TaskPtr failed = task(TaskStatus::failed);
        list.setTasks({done, failed});
        QSignalSpy actions(&list, &TaskListProgress::actionRequested);
        // Each button is clicked on a card whose status offers it, reveal on the completed one and
        // retry on the failed one. The list is never shown, and click() does not need it to be.
        list.cards().at(0)->findChild<IconButton *>(QStringLiteral("revealTaskButton"))->click();
        list.cards().at(1)->findChild<IconButton *>(QStringLiteral("retryTaskButton"))->click();
        QCOMPARE(actions.size(), 2);
        // The signal names its task by id, so the receiver does not depend on the card's position
        // in the list.
        QCOMPARE(actions.at(0).at(0).toString(), done->id);
        QCOMPARE(actions.at(0).at(1).value<TaskCard::Action>(), TaskCard::Action::reveal);
        QCOMPARE(actions.at(1).at(0).toString(), failed->id);
        QCOMPARE(actions.at(1).at(1).value<TaskCard::Action>(), TaskCard::Action::retry);
    }
};

// Creates the application object that widgets need and runs the slots. The generated moc code is
// included after the class because a Q_OBJECT class defined in a .cpp file has to be complete
// before that code can compile.
QTEST_MAIN(TestConvertPanels)
#include "tst_convert_panels.moc"
