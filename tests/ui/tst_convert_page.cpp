// The convert page as the user meets it: what it says about the files and the recipe, how the
// recipe follows presets and changes, pickers, drops, and a real conversion from the start
// button to the finished cards.
#include "app/windows_main_window.h"
#include "base/platform/reveal_file.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "debug_log_capture.h"
#include "gui_environment.h"
#include "media_fixtures.h"
#include "model_testers.h"
#include "models/convert_task.h"
#include "pages/convert_page.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "scripted_dialogs.h"
#include "widget_actions.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/notice.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/pill.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/tasks/task_card.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/convert/input_panel.h"
#include "widgets/convert/summary_tile.h"
#include "widgets/convert/video_settings_panel.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Places ready-made items straight in the provider's list, so a test can have files on the page
// without media on disk or a probe.
struct FileListProviderTestAccess
{
    // Replaces the whole list and then commits, in that order, so what commit() works from is the
    // new list. Tests read the pills with a plain QCOMPARE right after this call, so they count on
    // the page having caught up by the time it returns.
    static void setFiles(FileListProvider &provider, QList<FileItem> files)
    {
        provider.m_files = std::move(files);
        provider.commit();
    }
};

using widgetactions::find;

namespace {

// Asks whether the widget would be visible once root is, so a hidden parent between the two also
// gives false, while the state of root itself does not matter. The result of find() is used
// without a check, so the name must belong to an existing widget, even when the test expects it
// hidden.
bool shown(QWidget &root, const QString &name)
{
    return find<QWidget>(root, name)->isVisibleTo(&root);
}

// Listed 1080p files with sound, of the given length, none probed for real.
QList<FileItem> listed(int count, std::chrono::seconds length, bool selected)
{
    QList<FileItem> files;
    for (int i = 0; i < count; ++i) {
        MediaInfo info;
        // These paths need not exist, which suits tests about wording, estimates and refusals. A
        // test that really converts has to make its clips with MediaFixtures and add them through
        // addFiles().
        info.filePath = QStringLiteral("/v/clip%1.mp4").arg(i);
        info.duration = length;
        info.fileSize = 1'000'000;
        // The stream has to be put in place before the next two lines reach into it, as a new
        // MediaInfo is not known to hold one.
        info.video = VideoStreamInfo{};
        info.video->width = 1920;
        info.video->height = 1080;
        info.audioStreams << AudioStreamInfo{};
        // Both arguments move with i, so clip0 gets 1700000000000 and 0, clip1 gets 1700000000001
        // and 1. Tests pick a file out by this id, for example for toggleSelection().
        files.append(FileItem(FileListProvider::makeId(1700000000000 + i, i), info.filePath, info, selected));
    }
    return files;
}

// What the probe of a finished output says: its duration in seconds, or -1.
double probedSeconds(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // A tool that does not start, one that runs past 20 seconds and one that exits with an error
    // all give -1, which fails a caller's lower bound without a separate check.
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    // The csv=p=0 format prints the bare value and a line end, such as "1.000000", so trimming
    // leaves just the number. A container without a known duration prints text that is no number;
    // ok then stays false and the result is -1.
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// Everything a page test needs, built fresh for that test: the environment, the providers and a
// visible page on top of them. Tests act through clicks or through files() and convert(), then
// read the result back from the widgets by object name.
struct Page
{
    // By default both tools are present; an empty list gives a page on a machine without FFmpeg.
    explicit Page(const QStringList &tools = {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")})
        : env(tools)
        , page(context)
    {
        page.resize(1280, 760);
        page.show();
        watchItemModels(page); // the file list's and the conversion list's
    }
    FileListProvider &files() { return context.providers().get<FileListProvider>(); }
    ConvertProvider &convert() { return context.providers().get<ConvertProvider>(); }
    QString tile(const char *name) { return find<SummaryTile>(page, QString::fromLatin1(name))->value(); }
    // The whole text of a label, also of one that cuts what it shows to its width.
    QString label(const char *name)
    {
        auto *found = find<QLabel>(page, QString::fromLatin1(name));
        // The lookup asks for a plain QLabel, which an ElidedLabel also is, so the cast decides
        // which text to read. Comparing the shortened text would make results depend on the font
        // and on the page width.
        if (auto *elided = qobject_cast<ElidedLabel *>(found))
            return elided->fullText();
        return found->text();
    }

    // The order of these three members matters, as C++ builds them from top to bottom and destroys
    // them in reverse. The environment is ready before the context starts, and the page goes
    // before the context it refers to.
    GuiEnvironment env;
    AppContext context;
    ConvertPage page;
};

} // namespace

// The class has no fields, so tests share nothing through it and can run alone or in another
// order. Functions ending in _data supply rows for the test of the same name, which then runs once
// per row. QCOMPARE and QVERIFY read a state that must already hold, while the QTRY forms wait for
// work that finishes later, such as probing and converting. Widget object names and the Korean
// texts are part of what is checked, so renaming or rewording either means changing the tests too.
class TestConvertPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The preferred accelerator is offered in the recipe only while GPU acceleration is on.
    void acceleratorOfferedFollowsTheSettings_data()
    {
        QTest::addColumn<bool>("useGpu");
        QTest::addColumn<HardwareAccel>("preferred");
        QTest::addColumn<QList<HardwareAccel>>("offered");
        QTest::newRow("GPU on, NVENC") << true << HardwareAccel::nvenc << QList<HardwareAccel>{HardwareAccel::nvenc};
        // Having no preference gives an empty list, not a list that holds none.
        QTest::newRow("GPU on, none") << true << HardwareAccel::none << QList<HardwareAccel>{};
        // The preference is still NVENC here, so the row shows that the GPU switch wins over it.
        QTest::newRow("GPU off, NVENC") << false << HardwareAccel::nvenc << QList<HardwareAccel>{};
    }
    void acceleratorOfferedFollowsTheSettings()
    {
        QFETCH(bool, useGpu);
        QFETCH(HardwareAccel, preferred);
        QFETCH(QList<HardwareAccel>, offered);
        Page p;
        auto &settings = p.context.providers().get<SettingsProvider>();
        // The page already exists when the settings change, so this checks that the panel follows
        // a change, not just that it starts out right. Each change is waited for before the next
        // step reads or sets anything.
        waitForTask(settings.setPreferredHwAccel(preferred));
        waitForTask(settings.setUseGpuAccel(useGpu));
        QCOMPARE(find<VideoSettingsPanel>(p.page, "videoSettingsPanel")->accelerators(), offered);
    }

    void withoutFilesNothingCanStart()
    {
        Page p;
        auto *start = find<ToolbarButton>(p.page, "startButton");
        QCOMPARE(start->text(), QStringLiteral("파일 선택 필요"));
        QVERIFY(!start->isEnabled());
        QCOMPARE(p.label("footerText"), QStringLiteral("먼저 변환할 파일을 선택하세요."));
        QVERIFY(!find<QPushButton>(p.page, "inputInvertButton")->isEnabled());
        // With no file listed there is nothing to estimate from, so the tile is hidden instead of
        // showing a zero size.
        QVERIFY(!shown(p.page, "sizeTile"));
        QCOMPARE(find<Pill>(p.page, "totalPill")->text(), QStringLiteral("전체 0개"));
        QCOMPARE(p.tile("folderTile"), QStringLiteral("원본 파일과 같은 위치"));
        QCOMPARE(p.label("presetDescription"),
                 QStringLiteral("빠른 프리셋 또는 세부 옵션을 골라 작업 레시피를 만드세요."));
    }

    // The settings' default output folder is where a new page writes, and one click goes back
    // to writing beside each input.
    void aNewPageWritesToTheDefaultFolder()
    {
        // The Page helper would not do here, because it builds the page at once. The default
        // folder has to be stored first, as this test is about what a page picks up when it is
        // created.
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        AppContext context;
        const QString folder = env.home(QStringLiteral("exports"));
        waitForTask(context.providers().get<SettingsProvider>().setDefaultOutputDirectory(folder));
        ConvertPage page(context);
        page.resize(1280, 760);
        page.show();
        auto &convert = context.providers().get<ConvertProvider>();
        QCOMPARE(convert.outputDirectory(), std::optional<QString>(folder));
        QCOMPARE(find<SummaryTile>(page, QStringLiteral("folderTile"))->value(), folder);
        auto *same = find<QPushButton>(page, QStringLiteral("sameFolderButton"));
        QVERIFY(same->isVisibleTo(&page));
        same->click();
        // An empty optional stands for writing beside each input. The button that leads back there
        // hides once that is the choice, since it would have nothing left to do.
        QVERIFY(!convert.outputDirectory());
        QCOMPARE(find<SummaryTile>(page, QStringLiteral("folderTile"))->value(),
                 QStringLiteral("원본 파일과 같은 위치"));
        QVERIFY(!same->isVisibleTo(&page));
    }

    // Nothing selected: the recipe still counts the listed files as its work, the footer asks
    // for a selection, and the estimate is for the first listed file.
    void listedButUnselectedFiles()
    {
        Page p;
        FileListProviderTestAccess::setFiles(p.files(), listed(3, std::chrono::seconds(60), false));
        QCOMPARE(find<Pill>(p.page, "workFilesPill")->text(), QStringLiteral("작업 파일 3개"));
        QCOMPARE(find<Pill>(p.page, "selectedPill")->text(), QStringLiteral("선택 0개"));
        QCOMPARE(p.label("footerText"), QStringLiteral("먼저 변환할 파일을 선택하세요."));
        QVERIFY(shown(p.page, "sizeTile"));
        // The clip does not exist on disk, so this figure can come only from the recipe and the
        // fields set by listed(): 60 seconds, 1920x1080 and one sound stream. Changing those
        // fields means working out the expected sizes again.
        QCOMPARE(p.tile("sizeTile"), QStringLiteral("29.5 MB"));
        // The estimate counts what the recipe writes: the sound alone, or the size aimed at.
        p.convert().applyPreset(ConvertPreset::mp3Extract);
        QCOMPARE(p.tile("sizeTile"), QStringLiteral("2.3 MB"));
        p.convert().applyPreset(ConvertPreset::email);
        QCOMPARE(p.tile("sizeTile"), QStringLiteral("9.5 MB"));
        // Leaves the recipe that aims at a size for one that makes MP4, as the footer and the
        // start button checked below name that format.
        p.convert().applyPreset(ConvertPreset::smartphone);
        // Selecting one of the three files changes what counts as work: with no selection it was
        // all 3 listed files, now it is the 1 selected.
        p.files().toggleSelection(p.files().files().at(1).id());
        QCOMPARE(find<Pill>(p.page, "workFilesPill")->text(), QStringLiteral("작업 파일 1개"));
        QCOMPARE(p.label("footerText"), QStringLiteral("1개 파일을 MP4로 변환합니다."));
        QCOMPARE(find<ToolbarButton>(p.page, "startButton")->text(), QStringLiteral("MP4 만들기"));
        QVERIFY(find<QPushButton>(p.page, "inputInvertButton")->isEnabled());
    }

    void recipeDescribesItsWork_data()
    {
        // A small script of clicks, written as kind:value and separated by commas. For example
        // "preset:mp3Extract,format:mp4" presses preset_mp3Extract and then format_mp4.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("workflow");
        QTest::addColumn<QString>("videoHandling");
        QTest::addColumn<bool>("audioNotice");
        QTest::addColumn<QString>("presetPill");
        QTest::newRow("mp3 container") << "format:mp3"
                                       << "MP3 오디오 추출"
                                       << "자동 제거" << true << QString();
        QTest::newRow("lossless preset") << "preset:lossless"
                                         << "무손실 복사"
                                         << "H.264" << false << "프리셋 무손실 복사";
        // The order of the two steps is the point. Choosing a container after the preset drops the
        // preset's pill, and the tile then says the source video is kept.
        QTest::newRow("mp3 preset then mp4") << "preset:mp3Extract,format:mp4"
                                             << "MP4 변환"
                                             << "원본 유지" << false << QString();
        QTest::newRow("target size") << "mode:targetSize"
                                     << "용량 목표 변환"
                                     << "H.264" << false << QString();
        QTest::newRow("email preset") << "preset:email"
                                      << "용량 목표 변환"
                                      << "H.264" << false << "프리셋 이메일";
    }
    void recipeDescribesItsWork()
    {
        QFETCH(QString, steps);
        QFETCH(QString, workflow);
        QFETCH(QString, videoHandling);
        QFETCH(bool, audioNotice);
        QFETCH(QString, presetPill);
        Page p;
        // Every step is a click on the page, as the user would make it.
        for (const QString &step : steps.split(QLatin1Char(','))) {
            // A kind other than format or preset presses the third segment of the quality control,
            // index 2, whatever its value says. A new kind of step therefore needs its own branch.
            const QString kind = step.section(QLatin1Char(':'), 0, 0);
            const QString value = step.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("format"))
                find<OptionChip>(p.page, QStringLiteral("format_") + value)->click();
            else if (kind == QLatin1String("preset"))
                find<OptionChip>(p.page, QStringLiteral("preset_") + value)->click();
            else
                find<SegmentedControl>(p.page, "qualityMode")->segment(2)->click();
        }
        QCOMPARE(p.label("workflowLabel"), workflow);
        QCOMPARE(p.tile("videoTile"), videoHandling);
        // The notice and the video settings take turns: a recipe that extracts sound shows the
        // notice and hides the panel, and the other recipes do the opposite.
        QCOMPARE(shown(p.page, "audioExtractionNotice"), audioNotice);
        QCOMPARE(shown(p.page, "videoSettingsPanel"), !audioNotice);
        // An empty text in the row means that no pill is expected, so the pill's text is compared
        // only when there is one to see.
        QCOMPARE(shown(p.page, "presetPill"), !presetPill.isEmpty());
        if (!presetPill.isEmpty())
            QCOMPARE(find<Pill>(p.page, "presetPill")->text(), presetPill);
        // Only the row that goes from the mp3 preset to MP4 ends this way. Its tile says the
        // source is kept, yet the panel must still show usable values: the first codec and a CRF
        // of 23.
        if (steps.endsWith(QLatin1String("format:mp4"))) {
            // The panel shows the standard record where the preset carried none.
            QCOMPARE(find<SegmentedControl>(p.page, "videoCodec")->currentIndex(), 0);
            QCOMPARE(p.label("crfValue"), QStringLiteral("23"));
        }
    }

    // Any change after a preset is the user's own recipe: the preset's marks go.
    void aChangeClearsThePresetMarks_data()
    {
        // Holds the object name of the control to click. The first row names a segmented control
        // and the other two name chips, which is why the test branches on it.
        QTest::addColumn<QString>("control");
        QTest::newRow("video codec") << "videoCodec";
        QTest::newRow("audio codec") << "audioCodecMP3";
        QTest::newRow("container") << "format_mov";
    }
    void aChangeClearsThePresetMarks()
    {
        QFETCH(QString, control);
        Page p;
        auto *chip = find<OptionChip>(p.page, "preset_lossless");
        chip->click();
        QVERIFY(chip->isChecked());
        QCOMPARE(p.label("presetDescription"), QStringLiteral("재인코딩 없이 복사"));
        // The lossless recipe copies the audio; "변경" brings back the codec chips first.
        if (control == QLatin1String("audioCodecMP3")) {
            find<QPushButton>(p.page, "audioChangeButton")->click();
            chip->click();
            find<QPushButton>(p.page, "audioChangeButton")->click();
        } else if (control == QLatin1String("videoCodec")) {
            find<SegmentedControl>(p.page, control)->segment(1)->click();
        } else {
            find<OptionChip>(p.page, control)->click();
        }
        if (control == QLatin1String("audioCodecMP3"))
            find<OptionChip>(p.page, control)->click();
        // The mark is checked on the chip, on the pill and in the provider, so a page that looked
        // right while the provider still held the preset would fail.
        QVERIFY(!chip->isChecked());
        QVERIFY(!shown(p.page, "presetPill"));
        QVERIFY(!p.convert().selectedPreset());
    }

    // A container that cannot hold the codec is said at once, and no run is started for it.
    void aMismatchExplainsInsteadOfStarting()
    {
        Page p;
        // The capture starts before the refused run, so the log line counted below is caught.
        DebugLogCapture log;
        FileListProviderTestAccess::setFiles(p.files(), listed(1, std::chrono::seconds(5), true));
        find<OptionChip>(p.page, "format_webm")->click();
        QVERIFY(shown(p.page, "codecMismatchNotice"));
        // The text has to name the container, the codec it cannot hold and one that it can, so the
        // user knows what to change.
        const QString text = find<Notice>(p.page, "codecMismatchNotice")->text();
        QVERIFY2(text.contains(QLatin1String("WebM")) && text.contains(QLatin1String("H.264"))
                     && text.contains(QLatin1String("VP9")),
                 qPrintable(text));
        auto *start = find<ToolbarButton>(p.page, "startButton");
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->toolTip(), text);
        // A disabled button ignores clicks, so the run is called directly. This shows that the
        // flow itself refuses the recipe and does not lean on the button's state.
        waitForTask(p.page.runConversion());
        QVERIFY(p.convert().tasks().isEmpty());
        // Exactly one line is expected: the attempt is logged, while working out the notice and
        // the button's state adds no refusal of its own.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[Convert] Recipe refused: ")).size(), 1);
        find<SegmentedControl>(p.page, "videoCodec")->segment(3)->click(); // VP9
        // WebM takes Vorbis or Opus sound, so changing the video codec alone is not relied on to
        // settle the mismatch.
        find<OptionChip>(p.page, "audioCodecOpus")->click();
        QVERIFY(!shown(p.page, "codecMismatchNotice"));
        QCOMPARE(start->text(), QStringLiteral("WebM 만들기"));
    }

    // The window's toolbar starts the same flow; it refuses the same recipes.
    void toolbarStartRefusesAMismatch()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        FileListProviderTestAccess::setFiles(context.providers().get<FileListProvider>(),
                                             listed(2, std::chrono::seconds(5), true));
        auto &convert = context.providers().get<ConvertProvider>();
        auto *start = find<ToolbarButton>(window, "startAction");
        // The waiting form is used for the window's button, so its state may follow a change in
        // the providers on a later turn of the event loop.
        QTRY_VERIFY(start->isEnabled());
        convert.setOutputFormat(ContainerFormat::webm);
        QTRY_VERIFY(!start->isEnabled());
        QVERIFY(start->toolTip().contains(QLatin1String("WebM")));
        // Matroska can hold H.264, so changing just the container makes the same recipe valid
        // again. The explanation must leave the tooltip along with the refusal.
        convert.setOutputFormat(ContainerFormat::mkv);
        QTRY_VERIFY(start->isEnabled());
        QVERIFY(start->toolTip().isEmpty());
    }

    void outputFolderPicker_data()
    {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("picked") << QStringList{"/home/u/변환 결과"} << "/home/u/변환 결과";
        QTest::newRow("cancelled") << QStringList{} << "원본 파일과 같은 위치";
        // A list holding one empty string differs from the empty list of a cancelled dialog, but
        // it too must leave the output beside the source.
        QTest::newRow("empty answer") << QStringList{""} << "원본 파일과 같은 위치";
    }
    void outputFolderPicker()
    {
        QFETCH(QStringList, answer);
        // Inside this test the name shown means the expected text and hides the helper function of
        // the same name.
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        // The answer is queued before the click, because the dialog has been shown and answered by
        // the time click() returns.
        dialogs.picks.enqueue(PickResult{answer, std::nullopt});
        Page p;
        find<QPushButton>(p.page, "changeFolderButton")->click();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.at(0).kind, QStringLiteral("folder"));
        QCOMPARE(p.tile("folderTile"), shown);
    }

    // Files come in through the toolbar's picker (Ctrl+O) and through a drop on the page.
    void filesArriveByPickerAndByDrop()
    {
        ScriptedDialogs dialogs;
        Page p;
        MediaFixtures media(p.env.home());
        const QString picked = media.videoWithAudio(QStringLiteral("picked.mp4"), 1.0);
        const QString dropped = media.audioOnly(QStringLiteral("dropped 노래.m4a"), 1.0);
        dialogs.picks.enqueue(PickResult{{picked}, std::nullopt});
        // Qt delivers a shortcut only in an active window, so Ctrl+O would be lost if the key were
        // sent before activation.
        p.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        QTest::keyClick(&p.page, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.at(0).message.contains(QLatin1String("*.m4a")));
        QVERIFY(!dialogs.shown.at(0).message.contains(QLatin1String("*.opus")));
        // The picker answers at once, but the file joins the list later, hence the wait.
        QTRY_COMPARE(p.files().files().size(), 1);

        DropZone *zone = p.page.inputPanel()->dropZone();
        QMimeData data;
        // The drop mixes a usable file with a text file. The zone must accept it for the first and
        // ignore the second, so the list ends at 2 entries and not 3.
        data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(p.env.home(QStringLiteral("notes.txt")))});
        // The events go straight to the zone in the order a real drag sends them, enter and then
        // drop. Both keep just a pointer to data, so it has to outlive them.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);
        QTRY_COMPARE(p.files().files().size(), 2);
        // The list can reach its size while files are still being read. Waiting for the count to
        // fall to 0 makes the type check on the new entry reliable and gives an unwanted third
        // entry time to appear before the total is compared.
        QTRY_COMPARE(p.files().loadingCount(), 0);
        QCOMPARE(p.files().files().at(1).path(), dropped);
        QVERIFY(p.files().files().at(1).isAudioOnly());
        QCOMPARE(find<Pill>(p.page, "totalPill")->text(), QStringLiteral("전체 2개"));
    }

    void rightPanelFollowsTheButtons()
    {
        Page p;
        QSignalSpy changed(&p.page, &ConvertPage::rightPanelIndexChanged);
        find<ToolbarButton>(p.page, "showResultsButton")->click();
        QCOMPARE(p.page.rightPanelIndex(), 1);
        QVERIFY(shown(p.page, "progressEmpty"));
        find<QPushButton>(p.page, "backToSettingsButton")->click();
        QCOMPARE(p.page.rightPanelIndex(), 0);
        // One signal for 0 to 1 and one for 1 to 0. A missing or repeated signal changes the
        // count.
        QCOMPARE(changed.size(), 2);
    }

    void revealingADeletedOutputOpensItsFolder()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("out.mp4"));
        // Creates an empty file. The temporary QFile closes it at the end of the statement, so it
        // exists on disk and is no longer open when the target is worked out.
        QFile(file).open(QIODevice::WriteOnly);
        platform::RevealTarget target = platform::revealTargetFor(file);
        QVERIFY(target.selectFile);
        QCOMPARE(target.path, file);
        QFile::remove(file);
        // The target is worked out again after the removal, as the answer depends on whether the
        // file exists at that moment. With the file gone, its folder is named and nothing is to be
        // selected.
        target = platform::revealTargetFor(file);
        QVERIFY(!target.selectFile);
        QCOMPARE(target.path, folder.path());
    }

    // One unreadable file among good ones: the good ones convert, the bad one is named on the
    // page with its reason and shows as a failed card, and the run ends.
    void anUnreadableFileIsReportedAndTheRestConvert()
    {
        Page p;
        MediaFixtures media(p.env.home());
        const QString broken = media.noise();
        // The broken file sits between the good ones, so the run has to carry on past it and not
        // merely end with it.
        waitForTask(p.files().addFiles(
            {media.tiny(QStringLiteral("a.mp4"), 0.5), broken, media.tiny(QStringLiteral("b.mp4"), 0.5)}));
        p.files().selectAll();
        find<ToolbarButton>(p.page, "startButton")->click();
        QTRY_COMPARE(p.page.rightPanelIndex(), 1);
        // Real encoding takes time that varies between machines, so up to 60 seconds are allowed
        // instead of the usual short wait.
        QTRY_COMPARE_WITH_TIMEOUT(p.label("progressTitle"), QStringLiteral("변환 완료"), 60000);
        QVERIFY(shown(p.page, "startReportNotice"));
        auto *notice = find<Notice>(p.page, "startReportNotice");
        QCOMPARE(notice->title(), QStringLiteral("1개 파일을 변환할 수 없습니다. 나머지 2개는 변환합니다."));
        // Only the start is compared, so more detail may follow the reason without failing the
        // test.
        QVERIFY2(notice->text().startsWith(QStringLiteral("broken.mp4: 미디어 파일로 읽을 수 없습니다.")),
                 qPrintable(notice->text()));
        // Both tools are present, so an unreadable file must not lead to an offer to install them.
        QVERIFY(!shown(p.page, "startReportInstallButton"));
        QList<TaskStatus> statuses;
        for (const auto &task : p.convert().tasks())
            statuses << task->status;
        // The statuses stand in the order in which the files were added, not the order in which
        // they finished, so the failed one is in the middle.
        QCOMPARE(statuses, (QList<TaskStatus>{TaskStatus::completed, TaskStatus::failed, TaskStatus::completed}));
        find<QPushButton>(p.page, "startReportDismissButton")->click();
        QVERIFY(!shown(p.page, "startReport"));
    }

    // Without FFmpeg the start says so on the page and offers the install.
    void withoutFFmpegTheStartOffersTheInstall()
    {
        // The braces are needed: with round brackets C++ would read this line as the declaration
        // of a function named p.
        Page p{QStringList()};
        FileListProviderTestAccess::setFiles(p.files(), listed(2, std::chrono::seconds(5), true));
        QSignalSpy install(&p.page, &ConvertPage::installRequested);
        // The button stays usable without the tools, as the click is what brings up the report.
        // The page then remains on the settings panel and creates no tasks.
        find<ToolbarButton>(p.page, "startButton")->click();
        QTRY_VERIFY(shown(p.page, "startReport"));
        QCOMPARE(find<Notice>(p.page, "startReportMissingTools")->title(),
                 QStringLiteral("FFmpeg가 설치되지 않아 변환을 시작할 수 없습니다."));
        QVERIFY(!shown(p.page, "startReportNotice"));
        QCOMPARE(p.page.rightPanelIndex(), 0);
        QVERIFY(p.convert().tasks().isEmpty());
        find<QPushButton>(p.page, "startReportInstallButton")->click();
        // The page does not install anything by itself here; it asks for that through a signal,
        // once per click.
        QCOMPARE(install.count(), 1);
    }

    // Two generated clips through the real FFmpeg, started with the footer's button: the panel
    // switches to progress, both cards end completed, and both outputs are real media.
    void convertsTwoClipsEndToEnd()
    {
        Page p;
        DebugLogCapture log;
        MediaFixtures media(p.env.home());
        waitForTask(p.files().addFiles(
            {media.tiny(QStringLiteral("first.mp4"), 1.0), media.tiny(QStringLiteral("두 번째.mp4"), 1.0)}));
        find<OptionChip>(p.page, "preset_messenger")->click();
        find<ToolbarButton>(p.page, "startButton")->click();
        QTRY_COMPARE(p.page.rightPanelIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(p.label("progressTitle"), QStringLiteral("변환 완료"), 60000);
        QCOMPARE(find<Pill>(p.page, "completedChip")->text(), QStringLiteral("2 완료"));
        QCOMPARE(p.label("overallCount"), QStringLiteral("2 / 2 완료"));
        QVERIFY(shown(p.page, "newConversionButton"));
        const QList<TaskCard *> cards = p.page.findChildren<TaskCard *>();
        QCOMPARE(cards.size(), 2);
        for (TaskCard *card : cards) {
            QCOMPARE(card->status(), TaskStatus::completed);
            QVERIFY(card->findChild<IconButton *>(QStringLiteral("revealTaskButton"))->isVisibleTo(card));
        }
        // The clips last 1 second, so a bound of 0.5 leaves room for rounding by the encoder and
        // still catches an empty or unreadable output, for which the probe gives -1.
        for (const auto &task : p.convert().tasks())
            QVERIFY2(probedSeconds(task->outputPath) > 0.5, qPrintable(task->outputPath));
        // The title can change before the last log line is written, so the line is waited for
        // before the log is read.
        QTRY_VERIFY(!log.linesStartingWith(QStringLiteral("[Convert] Conversion finished")).isEmpty());
        const QStringList expected{
            QStringLiteral("[Convert] Selected paths: "), QStringLiteral("[Convert] Adding tasks..."),
            QStringLiteral("[Convert] Tasks added: 2"), QStringLiteral("[Convert] Starting conversion..."),
            QStringLiteral("[Convert] Conversion finished")};
        // Gathers the expected starts in the order the log has them and skips other lines. The
        // comparison therefore demands each step once and in sequence: a second "Adding tasks..."
        // would make six entries instead of five.
        QStringList seen;
        for (const QString &line : log.lines())
            for (const QString &start : expected)
                if (line.startsWith(start))
                    seen << start;
        QCOMPARE(seen, expected);
        // Starting anew clears the finished tasks and returns to the settings panel, so the page
        // is ready for the next run.
        find<QPushButton>(p.page, "newConversionButton")->click();
        QVERIFY(p.convert().tasks().isEmpty());
        QCOMPARE(p.page.rightPanelIndex(), 0);
    }
};

// Supplies main() with the application object that widgets need. The include below it brings in
// the generated meta-object code, which a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(TestConvertPage)
#include "tst_convert_page.moc"
