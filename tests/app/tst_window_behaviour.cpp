/*
 * Drives the real main window inside the test process and checks what its widgets, providers and
 * dialogs show after clicks, keys, signals and accessible actions. Each test first sets up a
 * GuiEnvironment, then an AppContext, then a window, either directly or through QuorvelApp; locals
 * are destroyed in reverse, so the window goes before the context and the context before its
 * environment. Tests reach widgets by object name and state through the context's providers, which
 * the window, its pages and the dialogs share. Work that runs on is polled with the QTRY macros,
 * while waitForTask is used where a step must be over before the next.
 */
#include "app/ffmpeg_warning_banner.h"
#include "app/install_dialog.h"
#include "app/quorvel_app.h"
#include "app/secondary_dialog.h"
#include "app/windows_main_window.h"
#include "app/windows_toolbar.h"
#include "base/support/fire_and_forget.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/process/process_manager.h"
#include "fake_ffmpeg_archive.h"
#include "gui_environment.h"
#include "loopback_http_server.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "pages/convert_page.h"
#include "pages/edit_page.h"
#include "pages/queue_page.h"
#include "pages/settings_page.h"
#include "providers/convert_provider.h"
#include "providers/edit_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "providers/tool_install_provider.h"
#include "scripted_dialogs.h"
#include "services/dependency_manager.h"
#include "tool_environment.h"
#include "widget_actions.h"
#include "widgets/common/notice.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/theme.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/convert/file_list_item.h"
#include "widgets/settings/dependency_settings_panel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <nlohmann/json.hpp>

#include <csignal>

// The window as a user meets it: the toolbar follows the state, the banner follows the tool
// search, installing from the banner works, pages and themes change without losing anything.
class TestWindowBehaviour : public QObject
{
    Q_OBJECT

    template<class T>
    static T *find(QWidget &root, const QString &name)
    {
        // Tests use the result without a null check of their own, so the object names passed here
        // are a contract with the widgets: renaming a widget means changing its tests too.
        return widgetactions::find<T>(root, name);
    }

    // Serves an FFmpeg build archive (of working tools, or of ones that only print a version)
    // and points the installer at it; false when the archive cannot be made.
    static bool serveFFmpegArchive(LoopbackHttpServer &server, const GuiEnvironment &env, bool working)
    {
        // The archive goes into a folder of its own under the test home. An empty path means that
        // it could not be built, which is tested below before the file is opened.
        const QString archive = makeFakeFFmpegArchive(env.home(QStringLiteral("pack")), QStringLiteral("ffmpeg.tar.xz"),
                                                      working);
        QFile file(archive);
        if (archive.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        // The archive is served from memory under the same path that the URL below names; the two
        // have to be changed together.
        server.serve(QStringLiteral("/ffmpeg.tar.xz"), file.readAll());
        // An environment variable belongs to the whole process, not to env. The tests that call
        // this therefore unset it once their install has ended.
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL", server.url(QStringLiteral("/ffmpeg.tar.xz")).toString().toUtf8());
        return true;
    }

private Q_SLOTS:
    void startActionFollowsTheSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        // With nothing selected the label carries no number and the button is disabled; with two
        // files it counts them and is enabled.
        QTest::newRow("nothing selected") << 0 << "변환 시작" << false;
        QTest::newRow("two selected") << 2 << "2개 변환" << true;
    }

    void startActionFollowsTheSelection()
    {
        QFETCH(int, selected);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        WindowsMainWindow window(context);
        auto &files = context.providers().get<FileListProvider>();
        // Three files are listed while at most two get selected, so a label that counted the list
        // would read 3 and fail.
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << media.videoWithAudio(QStringLiteral("clip%1.mp4").arg(i), 0.5);
        waitForTask(files.addFiles(paths));
        // Files arrive selected, so the selection is emptied before the toggling. Without this,
        // toggling two of the three would deselect them and leave one selected, where the row
        // expects two.
        files.deselectAll();
        for (int i = 0; i < selected; ++i)
            files.toggleSelection(files.files().at(i).id());
        auto *start = find<ToolbarButton>(window, "startAction");
        QCOMPARE(start->text(), label);
        QCOMPARE(start->isEnabled(), enabled);
        // The look follows the enabled state: the button is highlighted as primary only when there
        // is something to convert.
        QCOMPARE(start->look(), enabled ? ToolbarButton::Look::primary : ToolbarButton::Look::plain);
        // The window is never shown in this test, so isVisible() would be false for each of its
        // widgets. isVisibleTo() asks instead whether the button would appear if the window did.
        QVERIFY(!find<ToolbarButton>(window, "stopAction")->isVisibleTo(&window));
    }

    void stopReplacesStartWhileConverting()
    {
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        // The fake FFmpeg keeps the conversion going until the stop button ends it, so the running
        // state can be looked at without racing a real encode.
        FakeFFmpeg hang(QStringLiteral("sleep:60000"));
        AppContext context;
        WindowsMainWindow window(context);
        auto &files = context.providers().get<FileListProvider>();
        auto &convert = context.providers().get<ConvertProvider>();
        const QString clip = media.videoWithAudio(QStringLiteral("clip.mp4"), 0.5);
        waitForTask(files.addFiles({clip}));
        waitForTask(convert.addTask(clip));
        // The start is not waited for, because the test has to act while the batch is running.
        fireAndForget(convert.startAllPendingTasks(), "test");
        QTRY_VERIFY(convert.isConverting());
        // The two buttons swap places: while stop is there, start is hidden, and after the stop
        // they change back. Checking both sides catches a toolbar that shows the two together.
        QTRY_VERIFY(find<ToolbarButton>(window, "stopAction")->isVisibleTo(&window));
        QVERIFY(!find<ToolbarButton>(window, "startAction")->isVisibleTo(&window));
        find<ToolbarButton>(window, "stopAction")->click();
        // Stopping has to end a process, and this test leaves the kill grace period as it is, so
        // the wait is 15 s instead of the 5 s that QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(!convert.isConverting(), 15000);
        QVERIFY(find<ToolbarButton>(window, "startAction")->isVisibleTo(&window));
    }

    // A four-file batch started from the toolbar runs through the queue: the batch dialog shows
    // the same run, and one press of "중지" ends every task of it and starts nothing new.
    void stopEndsTheWholeBatchAndTheBatchDialogShowsIt()
    {
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << media.tiny(QStringLiteral("clip%1.mp4").arg(i), 0.5);
        FakeFFmpeg hang(QStringLiteral("sleep:60000"));
        AppContext context;
        // A short grace period keeps the stop quick when a process does not end on the first
        // request. It has to be set before the stop is pressed.
        context.ffmpeg().processManager().setKillGracePeriod(std::chrono::milliseconds{100});
        WindowsMainWindow window(context);
        auto &files = context.providers().get<FileListProvider>();
        auto &convert = context.providers().get<ConvertProvider>();
        waitForTask(files.addFiles(paths));
        auto *start = find<ToolbarButton>(window, "startAction");
        // No file is selected by hand: the four are selected on arrival, which gives the count of
        // 4 in the label.
        QTRY_COMPARE(start->text(), QStringLiteral("4개 변환"));
        start->click();
        // The click returns before the batch is under way, so the tasks and the first one's
        // running state are polled for rather than read at once.
        QTRY_COMPARE(convert.tasks().size(), 4);
        QTRY_VERIFY(convert.tasks().first()->status == TaskStatus::running);

        // The page is built after the batch has started, so it has to take the running tasks from
        // the shared providers; signals sent earlier cannot have reached it.
        QueuePage queue(context);
        QVERIFY(find<QWidget>(queue, "queueBatchView")->isVisibleTo(&queue));
        QCOMPARE(queue.list().rowCount(), 4);

        auto *stop = find<ToolbarButton>(window, "stopAction");
        QTRY_VERIFY(stop->isVisibleTo(&window));
        stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!convert.isConverting(), 15000);
        QTest::qWait(300); // time for a next task to start, were one to
        // All four tasks must end as cancelled, including those still waiting for their turn. A
        // stop that ended only the running task would leave the others pending, or let the next
        // one start.
        for (const auto &task : convert.tasks()) {
            QCOMPARE(task->status, TaskStatus::cancelled);
            // The first task did run, so it is left out here. For the others the status alone
            // would not show that nothing was launched, so the process manager is asked as well.
            if (task != convert.tasks().first())
                QVERIFY(!context.ffmpeg().processManager().getProcess(task->id));
        }
        QVERIFY(start->isVisibleTo(&window));
        // Cancelled tasks stay in the list: a stop ends the work but does not clear the four rows.
        QCOMPARE(queue.list().rowCount(), 4);
    }

    // Closing the window while a conversion writes asks first. Declined, the work goes on and
    // the window stays; agreed, the conversion is stopped, its partial output removed, and
    // only then does the window close.
    void closingWithWorkRunningAsks_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }

    void closingWithWorkRunningAsks()
    {
        QFETCH(bool, agree);
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        const QString clip = MediaFixtures(env.home()).slowToEncode(QStringLiteral("long.mp4"));
        const QString outDir = env.home(QStringLiteral("out"));
        ScriptedDialogs dialogs;
        // The answer is queued before the close because the question is asked and answered inside
        // window.close().
        dialogs.confirmations.enqueue(agree);
        AppContext context;
        // FFmpeg stops well within this; the stop's full grace is not what is tested here.
        context.ffmpeg().processManager().setKillGracePeriod(std::chrono::milliseconds{500});
        WindowsMainWindow window(context);
        window.show();
        auto &convert = context.providers().get<ConvertProvider>();
        convert.setOutputDirectory(outDir);
        convert.applyPreset(ConvertPreset::youtube); // a re-encode that takes its time
        fireAndForget(convert.startConversion({clip}), "test"); // completes with the batch
        QTRY_COMPARE(convert.tasks().size(), 1);
        // Polled until the output folder holds a file with bytes in it. A task can be running and
        // have written nothing yet, and the empty folder checked at the end would then say nothing
        // about removing partial output.
        const auto written = [&outDir] {
            const auto files = QDir(outDir).entryInfoList(QDir::Files);
            return !files.isEmpty() && files.first().size() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);

        // close() is refused in both rows. When the user agrees, the window stays open until the
        // conversion has stopped and then closes by itself.
        QVERIFY(!window.close());
        QCOMPARE(dialogs.shown.size(), 1);
        // The question names the kind of work and its count, here one conversion. Only the start
        // is compared, so the rest of the wording may change.
        QVERIFY2(dialogs.shown.first().message.startsWith(QStringLiteral("진행 중인 작업이 있습니다: 변환 1개.")),
                 qPrintable(dialogs.shown.first().message));
        if (!agree) {
            // Gives a wrongly delayed close time to happen before the window and the task are
            // checked.
            QTest::qWait(300);
            QVERIFY(window.isVisible());
            QCOMPARE(convert.tasks().first()->status, TaskStatus::running);
            // The declined conversion is still running, so the test ends it before the context and
            // the output folder go away.
            waitForTask(convert.cancelAllTasks());
            return;
        }
        // Only the window's disappearance is waited for. The status and the folder are then read
        // at once, so they also check the order: the task is cancelled and its file removed before
        // the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
        QCOMPARE(convert.tasks().first()->status, TaskStatus::cancelled);
        QCOMPARE(QDir(outDir).entryList(QDir::Files), QStringList());
        // Still one question: the close that follows the stopped work does not ask again.
        QCOMPARE(dialogs.shown.size(), 1);
    }

    // A terminate request or Ctrl-C sent to the window's process asks nothing but ends the
    // work the same way before the application exits with the signal's status.
    void aTerminateRequestStopsTheWorkBeforeExit_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        // The statuses follow the shell convention of 128 plus the signal number: SIGTERM is 15
        // and gives 143, SIGINT is 2 and gives 130.
        QTest::newRow("terminate request") << int(SIGTERM) << 143;
        QTest::newRow("Ctrl-C") << int(SIGINT) << 130;
    }

    void aTerminateRequestStopsTheWorkBeforeExit()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        const QString clip = MediaFixtures(env.home()).slowToEncode(QStringLiteral("long.mp4"));
        const QString outDir = env.home(QStringLiteral("out"));
        ScriptedDialogs dialogs;
        AppContext context;
        context.ffmpeg().processManager().setKillGracePeriod(std::chrono::milliseconds{500});
        // The application object is used here instead of a bare window because it reports the end
        // of the session. Its signal is spied on, so the test process itself can go on and look at
        // the result.
        QuorvelApp root(*qApp, context);
        root.show();
        QSignalSpy ended(&root, &QuorvelApp::sessionEnded);
        auto &convert = context.providers().get<ConvertProvider>();
        convert.setOutputDirectory(outDir);
        convert.applyPreset(ConvertPreset::youtube);
        // The same clip is queued twice to get two tasks, so the request has to end the whole
        // batch and not just one conversion.
        fireAndForget(convert.startConversion({clip, clip}), "test");
        QTRY_COMPARE(convert.tasks().size(), 2);
        const auto written = [&outDir] {
            const auto files = QDir(outDir).entryInfoList(QDir::Files);
            return !files.isEmpty() && files.first().size() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);

        ::raise(signal);
        // raise() sends the signal to this very process, so the application must have its handler
        // in place by then; the default action would end the test program. The size is compared
        // with 1, so the session may not be reported as ended twice.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QCOMPARE(ended.first().first().toInt(), status);
        for (const auto &task : convert.tasks())
            QCOMPARE(task->status, TaskStatus::cancelled);
        // Read as soon as the session has ended, without further waiting: partial files must
        // already be gone when the status is reported, since a program would exit at that point.
        QCOMPARE(QDir(outDir).entryList(QDir::Files), QStringList());
        // Nothing was queued in dialogs, and nothing may be shown: a terminate request has no user
        // to answer a question.
        QCOMPARE(dialogs.shown.size(), 0);
    }

    // The smallest window with the FFmpeg banner on top still shows four whole files, and the
    // footer with its buttons stays inside the window.
    void theSmallestWindowKeepsFourFilesInSight()
    {
        GuiEnvironment env; // no FFmpeg: the banner shows
        AppContext context;
        WindowsMainWindow window(context);
        window.resize(WindowsMainWindow::kMinimumSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The banner stays hidden until the first tool search has ended, and it takes height from
        // the list. Without this wait the list would be measured too tall.
        waitForTask(context.providers().get<SettingsProvider>().checkAvailability());
        QStringList paths;
        // Six files are more than the four that must fit, so the list is really full. Each QFile
        // closes at the end of its round, which puts the text on disk before the files are added.
        for (int i = 0; i < 6; ++i) {
            QFile file(env.home(QStringLiteral("clip_%1.mp4").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not probed here");
            paths << file.fileName();
        }
        waitForTask(context.providers().get<FileListProvider>().addFiles(paths));
        // Lets pending layout requests run, so the sizes read below already account for the banner
        // and the new rows.
        QCoreApplication::processEvents();
        auto *banner = find<FfmpegWarningBanner>(window, "ffmpegBanner");
        QVERIFY(banner->isVisible());
        // On Debian and its family the banner also names the distribution's package.
        if (QFile::exists(QStringLiteral("/etc/debian_version")))
            QVERIFY(banner->findChild<Notice *>()->text().endsWith(QStringLiteral("또는: sudo apt install ffmpeg")));
        auto *list = find<QListView>(window, "fileListView");
        QVERIFY(list->isVisible());
        // The viewport is measured, not the view, because only its height shows rows. Four times
        // the row height means four whole rows, with no partly hidden one counted.
        QVERIFY2(list->viewport()->height() >= 4 * FileListItemDelegate::kRowHeight,
                 qPrintable(QString::number(list->viewport()->height())));
        const QRect inside = window.rect();
        for (const char *name : {"recipeFooter", "startButton", "showResultsButton", "inputInvertButton"}) {
            QWidget *part = find<QWidget>(window, name);
            // A widget's own position is relative to its parent, so it is mapped to window
            // coordinates first. contains() then requires the whole rectangle to lie inside, and a
            // button cut off at the edge fails.
            const QRect where(part->mapTo(&window, QPoint(0, 0)), part->size());
            QVERIFY2(part->isVisible() && inside.contains(where), name);
        }
    }

    // Every window command answers its key, on the page it belongs to, and the batch dialog
    // opens inside the smallest window.
    void windowCommandsAnswerTheirKeys()
    {
        GuiEnvironment env;
        AppContext context;
        ScriptedDialogs dialogs;
        WindowsMainWindow window(context);
        window.resize(WindowsMainWindow::kMinimumSize);
        window.show();
        window.activateWindow();
        // Shortcuts are only delivered to the active window, so key presses sent before this point
        // could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(window.pageIndex(), 1);
        // The same key means different things by page: on the edit page Ctrl+O opens a file, on
        // the convert page it adds files. The two recorded dialog titles below show in order which
        // command answered.
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(window.pageIndex(), 0);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown.at(0).title, QStringLiteral("파일 열기"));
        QCOMPARE(dialogs.shown.at(1).title, QStringLiteral("파일 추가"));
        // Nothing to convert: the start command and its button wait, and say so.
        QAction *start = window.convertPage().startAction();
        QVERIFY(!start->isEnabled());
        QVERIFY(!find<ToolbarButton>(window, "startAction")->isEnabled());
        // The key must respect the disabled command: pressing it creates no task.
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(context.providers().get<ConvertProvider>().tasks().isEmpty());

        QRect dialogBox;
        QString dialogTitle;
        // The batch dialog is modal, so the key press below does not return until the dialog is
        // closed. The look at it and its closing are therefore queued beforehand and run in the
        // dialog's own event loop.
        QTimer::singleShot(0, &window, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                dialogBox = dialog->frameGeometry();
                dialogTitle = dialog->windowTitle();
                dialog->close();
            }
        });
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(dialogTitle, QStringLiteral("배치 작업"));
        // Both rectangles are frame geometries in screen coordinates, so they can be compared
        // directly, title bars included.
        QVERIFY2(window.frameGeometry().contains(dialogBox),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(dialogBox.x())
                                .arg(dialogBox.y())
                                .arg(dialogBox.width())
                                .arg(dialogBox.height())));
    }

    void bannerWaitsForTheFirstSearch()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        auto *banner = find<FfmpegWarningBanner>(window, "ffmpegBanner");
        QVERIFY(!banner->isVisibleTo(&window)); // no search yet: nothing known, nothing said
        // The environment has no FFmpeg, so the finished search is what turns the unknown state
        // into a known lack and brings the banner up.
        waitForTask(context.providers().get<SettingsProvider>().checkAvailability());
        QVERIFY(banner->isVisibleTo(&window));
    }

    // Installing from the banner: the dialog reports the steps, and after "닫기" the banner is
    // gone without a restart.
    void successfulInstallHidesTheBannerAfterClose()
    {
        GuiEnvironment env;
        LoopbackHttpServer server;
        // Tools that only print a version are enough here, as nothing is converted or probed after
        // the install.
        QVERIFY(serveFFmpegArchive(server, env, false));

        AppContext context;
        WindowsMainWindow window(context);
        auto &settings = context.providers().get<SettingsProvider>();
        waitForTask(settings.checkAvailability());
        auto *banner = find<FfmpegWarningBanner>(window, "ffmpegBanner");
        QVERIFY(banner->isVisibleTo(&window));

        // The dialog starts installing without a click, so the close button is already disabled
        // when it is looked at below.
        WindowsInstallDialog dialog(context.providers().get<ToolInstallProvider>(), settings, &window);
        dialog.show();
        auto *close = find<QPushButton>(dialog, "installCloseButton");
        QVERIFY(!close->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 30000);
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        QCOMPARE(dialog.status(), QStringLiteral("모든 설치가 완료되었습니다!"));
        // The bar's value is optional, so this checks both that there is a value and that it is
        // full.
        QCOMPARE(find<ProgressBar>(dialog, "installProgress")->value(), std::optional<double>(1.0));
        QVERIFY(close->isEnabled());
        close->click();
        // Hiding the banner is polled for, since it need not have happened by the time the click
        // returns.
        QTRY_VERIFY(!banner->isVisibleTo(&window));
        QVERIFY(QFile::exists(env.toolsFolder() + QStringLiteral("/ffmpeg")));
    }

    // The tool panel and the banner's dialog share one install: the dialog follows the one the
    // panel started instead of starting a second, every view is up to date when it ends (the
    // banner goes, the panel finds the tools), and the file that could not be read without
    // FFprobe is read again.
    void oneInstallForTheWholeWindow()
    {
        // The clip is made before the environment without FFmpeg is set up, so it needs a folder
        // of its own instead of env.home().
        QTemporaryDir media;
        const QString clip = MediaFixtures(media.path()).videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        GuiEnvironment env; // curl, and no FFmpeg
        LoopbackHttpServer server;
        // Working tools are needed in this test: the installed FFprobe has to read the clip at the
        // end, which one that only prints a version could not do.
        QVERIFY(serveFFmpegArchive(server, env, true));

        AppContext context;
        WindowsMainWindow window(context);
        auto &settings = context.providers().get<SettingsProvider>();
        auto &files = context.providers().get<FileListProvider>();
        auto &installs = context.providers().get<ToolInstallProvider>();
        waitForTask(settings.checkAvailability());
        waitForTask(files.addFiles({clip}));
        // Makes sure the file really failed to be read at first; otherwise the media information
        // found at the end would not show a second reading.
        QVERIFY(files.files().first().error().has_value());
        auto *banner = find<FfmpegWarningBanner>(window, "ffmpegBanner");
        QVERIFY(banner->isVisibleTo(&window));

        DependencySettingsPanel &panel = window.settingsPage().dependencyPanel();
        panel.setSettleDelay(std::chrono::milliseconds{50});
        // The panel's availability is empty until it has looked for the tools, so the button is
        // pressed only after there is an answer.
        QTRY_VERIFY(panel.availability().has_value());
        find<QPushButton>(panel, "ffmpegButton")->click();
        // Checked straight after the click: the shared provider must already report the install,
        // so that the dialog built next joins it instead of starting another.
        QVERIFY(installs.isInstalling());
        WindowsInstallDialog dialog(installs, settings, &window);
        QVERIFY(dialog.isBusy());
        // A running install also blocks the panel's other install button, and the dialog cannot be
        // closed with its button until the install ends.
        QVERIFY(!find<QPushButton>(panel, "ffprobeButton")->isEnabled());
        QVERIFY(!find<QPushButton>(dialog, "installCloseButton")->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 30000);
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        QCOMPARE(dialog.status(), QStringLiteral("모든 설치가 완료되었습니다!"));
        QVERIFY(!dialog.error());
        // One request for the archive is the proof of sharing: a second install started by the
        // dialog would have fetched it again.
        QCOMPARE(server.requests().count(QStringLiteral("/ffmpeg.tar.xz")), 1);
        QTRY_VERIFY(!banner->isVisibleTo(&window)); // before "닫기"
        QTRY_COMPARE(find<QPushButton>(panel, "ffmpegButton")->text(), QStringLiteral("재설치"));
        // The file list reads the failed clip again by itself once the tools are there; the test
        // does not add it a second time. Both sides are checked: the information is present and
        // the old error is gone.
        QTRY_VERIFY_WITH_TIMEOUT(files.files().first().mediaInfo() != nullptr, 20000);
        QVERIFY(!files.files().first().error());
    }

    void failedInstallShowsOnlyTheErrorAndCanBeClosed()
    {
        GuiEnvironment env;
        // Listening and closing again yields a port number that was free a moment ago. With nobody
        // listening there, the download is refused on this machine and needs no network.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL", QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(port).toUtf8());
        AppContext context;
        WindowsMainWindow window(context);
        WindowsInstallDialog dialog(context.providers().get<ToolInstallProvider>(),
                                    context.providers().get<SettingsProvider>(), &window);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 30000);
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        auto *error = find<Notice>(dialog, "installError");
        QVERIFY(error->isVisibleTo(&dialog));
        QVERIFY2(error->text().startsWith(QStringLiteral("설치 실패: ")), qPrintable(error->text()));
        // After a failure the status line and the bar make way for the error, so no half-filled
        // progress stands next to it, and closing is allowed again.
        QVERIFY(!find<QLabel>(dialog, "installStatus")->isVisibleTo(&dialog));
        QVERIFY(!find<ProgressBar>(dialog, "installProgress")->isVisibleTo(&dialog));
        QVERIFY(find<QPushButton>(dialog, "installCloseButton")->isEnabled());
    }

    // Another page shown and back, or another theme: the convert page keeps its panel and
    // the file list its selection; the widgets are the same ones.
    void pagesAndThemesKeepState()
    {
        GuiEnvironment env({QStringLiteral("curl"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        QuorvelApp root(*qApp, context);
        root.show();
        WindowsMainWindow &window = *root.mainWindow();
        auto &files = context.providers().get<FileListProvider>();
        waitForTask(files.addFiles(
            {media.videoWithAudio(QStringLiteral("a.mp4"), 0.5), media.videoWithAudio(QStringLiteral("b.mp4"), 0.5)}));
        // Both files arrive selected, so this leaves one. A count of 1 differs from a cleared
        // selection (0) and from a freshly filled list (2), so either kind of lost state would
        // show.
        files.toggleSelection(files.files().first().id());
        window.convertPage().setRightPanelIndex(1);
        // The address is kept to tell a page that lived on from one rebuilt with the same
        // contents.
        QWidget *const convertPage = &window.convertPage();

        window.setPageIndex(2);
        QCOMPARE(find<QLabel>(window, "pageTitle")->text(), QStringLiteral("설정"));
        window.setPageIndex(0);
        QCOMPARE(window.convertPage().rightPanelIndex(), 1);
        QCOMPARE(files.selectedCount(), 1);
        QCOMPARE(find<ToolbarButton>(window, "progressPanelAction")->look(), ToolbarButton::Look::highlighted);

        auto &settings = context.providers().get<SettingsProvider>();
        // Picks the mode opposite to the current palette, so the theme really changes whatever the
        // desktop uses.
        const ThemeMode other = theme::isDark(QApplication::palette()) ? ThemeMode::light : ThemeMode::dark;
        waitForTask(settings.setThemeMode(other));
        // The window and page must be the same objects after the change of theme: rebuilding them
        // would lose widget state that no provider keeps.
        QCOMPARE(root.mainWindow(), &window);
        QCOMPARE(&window.convertPage(), convertPage);
        QCOMPARE(window.convertPage().rightPanelIndex(), 1);
        QCOMPARE(files.selectedCount(), 1);
    }

    // The next run opens where the last one was closed: size and page; a stored page that no
    // longer exists is ignored.
    void windowRemembersItsSizeAndPage()
    {
        GuiEnvironment env;
        AppContext context;
        {
            // The first window is destroyed at the end of this block, so the second starts anew
            // and can only get its size and page from what was stored.
            WindowsMainWindow window(context);
            QCOMPARE(window.pageIndex(), 0);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(1100, 700);
            window.setPageIndex(2);
            QVERIFY(window.close());
        }
        {
            WindowsMainWindow window(context);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.size(), QSize(1100, 700));
            QCOMPARE(window.pageIndex(), 2);
        }
        // The temporary object writes over the stored page 2 with 7, which matches no page. The
        // next window must fall back to page 0, neither keeping 2 nor going out of range.
        QSettings(QStringLiteral("QuorvelPro"), QStringLiteral("window")).setValue(QStringLiteral("page"), 7);
        WindowsMainWindow window(context);
        QCOMPARE(window.pageIndex(), 0);
    }

    void keyboardReachesPagesAndClosesDialogs()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The key's digit is one more than the page index: Ctrl+2 gives index 1, Ctrl+3 gives 2
        // and Ctrl+1 gives 0. Starting with 2 makes the first key cause a visible change.
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(window.pageIndex(), 1);
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(window.pageIndex(), 2);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(window.pageIndex(), 0);

        WindowsSecondaryDialog dialog(QStringLiteral("배치 작업"), new QueuePage(context), &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // A screen reader's action on a choice control does what a click does: the page changes,
    // the recipe changes, and exactly one choice of each group shows as chosen. Navigation
    // items are page tabs; chips and segments are radio buttons.
    void choicesWorkThroughTheirAccessibleActions()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        window.show();
        // Acts through the interface a screen reader uses, without mouse or key events. The action
        // must be offered under its name before it is carried out, because assistive tools choose
        // from that list.
        const auto act = [](QAbstractButton *control, const QString &action) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face && face->actionInterface());
            QVERIFY(face->actionInterface()->actionNames().contains(action));
            face->actionInterface()->doAction(action);
        };
        // Reads the state as it is reported to assistive tools instead of the button's own
        // isChecked(), so a choice that changes without being reported fails.
        const auto checked = [](QAbstractButton *control) {
            return QAccessible::queryAccessibleInterface(control)->state().checked;
        };

        auto *navConvert = find<QAbstractButton>(window, "navConvert");
        auto *navEdit = find<QAbstractButton>(window, "navEdit");
        QCOMPARE(QAccessible::queryAccessibleInterface(navEdit)->role(), QAccessible::PageTab);
        // The navigation is tried once with the toggle action and once with the press action, as
        // either may be used; both must change the page.
        act(navEdit, QAccessibleActionInterface::toggleAction());
        QCOMPARE(window.pageIndex(), 1);
        QVERIFY(checked(navEdit) && !checked(navConvert));
        act(navConvert, QAccessibleActionInterface::pressAction());
        QCOMPARE(window.pageIndex(), 0);
        QVERIFY(checked(navConvert) && !checked(navEdit));

        auto &convert = context.providers().get<ConvertProvider>();
        QAbstractButton *mp4 = nullptr;
        QAbstractButton *mkv = nullptr;
        // The chips are told apart by their visible text. A missing one leaves its pointer null
        // and is caught by the check after the loop.
        for (auto *chip : window.convertPage().findChildren<OptionChip *>()) {
            if (chip->text() == QLatin1String("MP4"))
                mp4 = chip;
            if (chip->text() == QLatin1String("MKV"))
                mkv = chip;
        }
        QVERIFY(mp4 && mkv);
        QCOMPARE(QAccessible::queryAccessibleInterface(mkv)->role(), QAccessible::RadioButton);
        QCOMPARE(QAccessible::queryAccessibleInterface(mkv)->text(QAccessible::Name), QStringLiteral("MKV"));
        act(mkv, QAccessibleActionInterface::toggleAction());
        QCOMPARE(convert.settings().outputFormat, ContainerFormat::mkv);
        QVERIFY(checked(mkv) && !checked(mp4));
        // In a group of radio buttons a second toggle must not clear the choice, or the recipe
        // would be left without a format.
        act(mkv, QAccessibleActionInterface::toggleAction()); // a chosen choice stays chosen
        QCOMPARE(convert.settings().outputFormat, ContainerFormat::mkv);
        QVERIFY(checked(mkv));

        // value(0) gives a null pointer when there is no such control, so the check below fails
        // cleanly where first() would not.
        auto *codec = window.convertPage().findChildren<SegmentedControl *>().value(0);
        QVERIFY(codec);
        const auto segments = codec->findChildren<QAbstractButton *>();
        QAbstractButton *other = nullptr;
        for (auto *segment : segments) {
            // Looks for a segment that is neither chosen nor disabled, since only that one can
            // change the recipe when acted on. With several, the last is taken.
            if (!segment->isChecked() && segment->isEnabled())
                other = segment;
        }
        QVERIFY(other);
        // The whole recipe is compared as text, so the test need not know which setting the
        // segment stands for, only that choosing it changes something.
        const std::string before = convert.settings().toJson().dump();
        act(other, QAccessibleActionInterface::toggleAction());
        QVERIFY(convert.settings().toJson().dump() != before);
        // Counts over the buttons collected before the action: exactly one may be chosen, so the
        // earlier choice must have been released.
        QCOMPARE(std::count_if(segments.cbegin(), segments.cend(), [&](QAbstractButton *s) { return checked(s); }), 1);
        QVERIFY(checked(other));

        // The edit page's tab bar and its panels' chips go through the same row of chips.
        auto &edit = context.providers().get<EditProvider>();
        auto *speedTab = find<QAbstractButton>(window, "speedTab");
        QCOMPARE(QAccessible::queryAccessibleInterface(speedTab)->role(), QAccessible::PageTab);
        act(speedTab, QAccessibleActionInterface::pressAction());
        // The speed tab has index 3, and the trim tab must have given up its mark.
        QCOMPARE(window.findChild<EditPage *>()->selectedTab(), 3);
        QVERIFY(checked(speedTab) && !checked(find<QAbstractButton>(window, "trimTab")));
        // The chip's object name contains its label, including the multiplication sign, so a
        // changed label breaks this lookup.
        auto *twice = find<QAbstractButton>(window, "speedChip_2×");
        act(twice, QAccessibleActionInterface::toggleAction());
        QCOMPARE(edit.speedMultiplier(), 2.0);
        QVERIFY(checked(twice) && !checked(find<QAbstractButton>(window, "speedChip_1×")));
        auto *rotate = find<QAbstractButton>(window, "rotateChip_cw180");
        act(rotate, QAccessibleActionInterface::pressAction());
        QCOMPARE(edit.rotateAngle(), RotateAngle::cw180);
        QVERIFY(checked(rotate));

        // A drop-down is named by its row and tells its choice as its value.
        auto *theme = find<QComboBox>(window, "themePopup");
        QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(theme);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("테마"));
        // Name and value are separate: the name is the row's label and stays, while the value
        // follows the current choice. A combo box that gave its choice as its name would leave the
        // user without the setting's title.
        QCOMPARE(combo->text(QAccessible::Value), theme->currentText());
        QVERIFY(combo->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }

    // The wheel over a slider the user has not clicked into scrolls the recipe, not the CRF;
    // once the slider has the focus, the wheel changes it.
    void wheelOverAnUnfocusedSliderScrollsThePage()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        window.resize(980, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *slider = window.convertPage().findChild<QSlider *>(QStringLiteral("crfSlider"));
        QVERIFY(slider);
        auto &convert = context.providers().get<ConvertProvider>();
        const std::string recipe = convert.settings().toJson().dump();
        const int value = slider->value();
        // One wheel notch is 120 units, so this is three notches down, or -360. The event is sent
        // straight to the slider and handled before the call returns, so no mouse position or
        // waiting is involved.
        const auto wheel = [slider] {
            const QPointF at = QRectF(slider->rect()).center();
            QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120 * 3), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(slider, &event);
        };
        // Showing the window may have given the slider the focus, so it is taken away before the
        // first turn of the wheel.
        slider->clearFocus();
        wheel();
        QCOMPARE(slider->value(), value);
        // The recipe is compared along with the slider, so a change that passed the slider by
        // would be noticed too.
        QCOMPARE(convert.settings().toJson().dump(), recipe);
        slider->setFocus();
        wheel();
        QVERIFY(slider->value() != value);
    }

    void everyControlHasAnAccessibleName()
    {
        GuiEnvironment env;
        AppContext context;
        WindowsMainWindow window(context);
        QStringList unnamed;
        // The search goes through all levels, so controls on pages that are not in front are
        // checked as well.
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QSlider *>(widget);
            // accessibleName() returns only a name that was set on the widget; a button's text
            // does not count. Every control without one is collected, so a single failure lists
            // them all with name and class, in the form crfSlider(QSlider).
            if (control && widget->accessibleName().isEmpty())
                unnamed << widget->objectName() + QLatin1Char('(') + QLatin1String(widget->metaObject()->className())
                        + QLatin1Char(')');
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
};

// Creates a full QApplication, which widgets need, and runs the slots above. The include after it
// brings in the moc output for the class, which is declared in a source file and not in a header.
QTEST_MAIN(TestWindowBehaviour)
#include "tst_window_behaviour.moc"
