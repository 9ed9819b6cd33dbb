// Renders every page and dialog of the window in the light and the dark theme, with
// representative state, to PNG files for review: scripts/screenshots runs it.
#include "../plugins/plugin_fixture.h"
#include "app/install_dialog.h"
#include "app/quorvel_app.h"
#include "app/secondary_dialog.h"
#include "app/windows_main_window.h"
#include "base/platform/box_folder.h"
#include "base/support/box_store.h"
#include "base/support/fire_and_forget.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "loopback_http_server.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "pages/convert_page.h"
#include "pages/edit_page.h"
#include "pages/plugin_page.h"
#include "pages/queue_page.h"
#include "pages/settings_page.h"
#include "providers/convert_provider.h"
#include "providers/edit_provider.h"
#include "providers/file_list_provider.h"
#include "providers/plugin_provider.h"
#include "providers/queue_provider.h"
#include "providers/settings_provider.h"
#include "providers/thumbnail_provider.h"
#include "providers/tool_install_provider.h"
#include "providers/trim_preview_provider.h"
#include "queue_test_rig.h"
#include "services/dependency_manager.h"
#include "widgets/common/drop_zone.h"
#include "widgets/convert/input_panel.h"
#include "widgets/edit/edit_outcome_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Download progress as the installer reports it, without a server that trickles on cue.
struct ToolInstallProviderTestAccess
{
    // Calls the provider's byte handler directly, so the dialog moves on without a byte being
    // downloaded. A total of 83'886'080 with 31'457'280 received is 37.5 %; a total of -1 is how
    // the caller below produces the unknown-size state.
    static void bytes(ToolInstallProvider &installs, qint64 received, qint64 total)
    {
        installs.onBytes(received, total);
    }
};

namespace {

// Set once at the start of main, before anything is saved; a relative folder counts from the
// working directory.
QString g_outputFolder;
// Read in main before PATH is narrowed. QueueScene puts it back for a moment, because its clip has
// to be made with a real ffmpeg.
QByteArray g_realPath; // the PATH the tool was started with: ffmpeg for the queue's clip

// Waits with the event loop running, so timers, queued signals and repaints get their turn. A
// plain sleep would hold them back and the next grab would show the old state.
void settle(int ms = 150)
{
    QTest::qWait(ms);
}

// Each shot first settles for 150 ms, so a state set on the line before has reached the screen. A
// file that can't be written is only a warning: the run goes on with the next shot, and main still
// returns 0.
void save(QWidget &widget, const QString &name)
{
    settle();
    const QString path = QDir(g_outputFolder).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path))
        qWarning("could not write %s", qPrintable(path));
    else
        qInfo("%s", qPrintable(path));
}

// Every tab of the edit page with a file, the merge list with three files, and the line under
// the tabs while an edit runs, after it succeeded and after it failed.
void shootEditPage(WindowsMainWindow &window, AppContext &context, const QString &suffix)
{
    auto &edit = context.providers().get<EditProvider>();
    EditPage &page = window.editPage();
    auto *outcome = page.findChild<EditOutcomeBar *>(QStringLiteral("editOutcome"));
    window.setPageIndex(1);
    // Starts without a file, since the first shot shows the empty page.
    edit.setCurrentFile(std::nullopt);
    save(window, QStringLiteral("edit-no-file") + suffix);
    const QString folder = QStringLiteral("/home/user/Videos/2024 여름 여행/");
    // Only the text of the path matters here: the function creates no such file. The long name
    // with spaces and brackets shows how the page fits a name that is too wide.
    edit.setCurrentFile(
        folder + QStringLiteral("제주도 여행 브이로그 - 첫째 날 성산일출봉과 우도 자전거 여행 (최종 편집본).mp4"));
    // 65 s is 1:05 and 7507 s is 2:05:07, so one end of the range needs an hours part and the
    // other does not.
    edit.setTrimStart(std::chrono::seconds{65});
    edit.setTrimEnd(std::chrono::seconds{7507});
    edit.setSpeedMultiplier(1.5);
    edit.setTargetResolution(1280, 720);
    // The position in this list is the tab index passed to setSelectedTab, so the order must
    // follow the page's tabs: trim is 0 and merge is 4.
    const QStringList tabs{QStringLiteral("trim"), QStringLiteral("rotate"), QStringLiteral("resize"),
                           QStringLiteral("speed"), QStringLiteral("merge-empty")};
    for (int i = 0; i < tabs.size(); ++i) {
        page.setSelectedTab(i);
        save(window, QStringLiteral("edit-") + tabs[i] + suffix);
    }
    // The loop above ended on tab 4, so the merge tab is still in front and its list fills in
    // place. Adding these earlier would spoil the merge-empty shot.
    for (const QString &name :
         {QStringLiteral("인트로.mp4"), QStringLiteral("본편 - 제주도 여행 하이라이트 영상 모음.mkv"),
          QStringLiteral("outro_final_v2.mov")})
        edit.addMergeFile(folder + name);
    save(window, QStringLiteral("edit-merge-3-files") + suffix);
    // The line under the tabs is driven by hand from here on, with no edit running. The progress
    // is a fraction, so 0.37 stands for 37 %.
    outcome->showRunning(QStringLiteral("병합 중..."), 0.37);
    save(window, QStringLiteral("edit-merge-running") + suffix);
    page.setSelectedTab(0);
    outcome->showRunning(QStringLiteral("트리밍 중..."), 0.62);
    save(window, QStringLiteral("edit-trim-running") + suffix);
    outcome->showSucceeded(QStringLiteral("트리밍 완료"),
                           folder + QStringLiteral("제주도 여행 브이로그_trimmed_1718000000000.mp4"));
    save(window, QStringLiteral("edit-trim-succeeded") + suffix);
    outcome->showFailed(QStringLiteral("트리밍 실패"),
                        QStringLiteral("Invalid data found when processing input: the file is not a media file"));
    save(window, QStringLiteral("edit-trim-failed") + suffix);
    outcome->showCancelled(QStringLiteral("트리밍 취소됨"));
    save(window, QStringLiteral("edit-trim-cancelled") + suffix);
    // Everything set above is taken back, because this function runs once for each window size in
    // each theme. Files left in the merge list would show up in the next merge-empty shot.
    outcome->clear();
    for (const QString &path : edit.mergeFiles())
        edit.removeMergeFile(path);
    edit.setCurrentFile(std::nullopt);
    page.setSelectedTab(0);
}

// Shoots the three pages at both window sizes, then the settings with a folder set at the large
// size only. It changes real settings through the provider and has to put them back, because the
// dark theme goes through the same steps afterwards.
void shootWindow(WindowsMainWindow &window, AppContext &context, const QString &theme)
{
    auto &settings = context.providers().get<SettingsProvider>();
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        // For the first size in the light theme this gives "-1280x800-light", so the convert page
        // ends up in window-convert-1280x800-light.png. Size and theme both have to be in the
        // name, or later shots would overwrite earlier ones.
        const QString suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme);
        window.setPageIndex(0);
        save(window, QStringLiteral("window-convert") + suffix);
        window.setPageIndex(1);
        save(window, QStringLiteral("window-edit") + suffix);
        shootEditPage(window, context, suffix);
        window.setPageIndex(2);
        save(window, QStringLiteral("window-settings") + suffix);
        // The scroll range depends on the window's height, so it is read again for each size. With
        // a maximum of 900 the middle shot sits at 450 and the end shot at 900.
        if (auto *scroll = window.settingsPage().findChild<QScrollArea *>(QStringLiteral("settingsScroll"))) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            save(window, QStringLiteral("window-settings-middle") + suffix);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save(window, QStringLiteral("window-settings-end") + suffix);
            // Back to the top, so the next size does not open its first settings shot half-way
            // down.
            scroll->verticalScrollBar()->setValue(0);
        }
    }
    // The loop ended with the smallest size; the shot below carries no size in its name and is
    // taken at the large one.
    window.resize(1280, 800);
    // A folder set in the paths section.
    waitForTask(settings.setDefaultOutputDirectory(QStringLiteral("/home/user/Videos/변환된 영상")));
    // Waits until the change is done, as for the folder, so that the one shot below shows both
    // settings changed.
    waitForTask(settings.setUseGpuAccel(false));
    auto *settingsScroll = window.settingsPage().findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
    if (settingsScroll)
        settingsScroll->verticalScrollBar()->setValue(settingsScroll->verticalScrollBar()->maximum());
    save(window, QStringLiteral("window-settings-folder-set-") + theme);
    if (settingsScroll) // the next theme's shots start at the top again
        settingsScroll->verticalScrollBar()->setValue(0);
    // No folder and GPU acceleration on are the values the second theme's shots start from.
    waitForTask(settings.setDefaultOutputDirectory(std::nullopt));
    waitForTask(settings.setUseGpuAccel(true));
    window.setPageIndex(0);
}

// The plugin catalogue the plugin dialog shows: one of each category, one for another system
// only, one installed with an update offered, and one whose download the server holds.
LoopbackHttpServer *g_pluginServer = nullptr;

// Builds one catalogue entry. The download address comes from g_pluginServer, so that pointer must
// be set before the first call.
nlohmann::ordered_json pluginEntry(const char *id, const char *name, const char *category, const char *description,
                                   std::initializer_list<const char *> features, const char *version = "1.0.0",
                                   std::initializer_list<const char *> platforms = {"windows", "linux", "macos"})
{
    nlohmann::ordered_json entry{{"id", id},
                                 {"name", name},
                                 {"version", version},
                                 {"description", description},
                                 {"category", category}};
    // The array is made explicitly so that a plugin without features gets "features": []. Filling
    // it only in the loop would leave the key out for an empty list, as "bg-remove" passes one.
    entry["features"] = nlohmann::ordered_json::array();
    for (const char *feature : features)
        entry["features"].push_back(feature);
    entry["supported_platforms"] = nlohmann::ordered_json::array();
    for (const char *platform : platforms)
        entry["supported_platforms"].push_back(platform);
    // Must match the routes serveCatalogue registers: the id "whisper" becomes
    // /archives/whisper.zip.
    const QString route = QStringLiteral("/archives/%1.zip").arg(QLatin1String(id));
    entry["download_url"] = g_pluginServer->url(route).toString().toStdString();
    // Figures for the card only, 150 MiB to download and 500 MiB installed; the archives really
    // served are far smaller.
    entry["download_size"] = 157'286'400;
    entry["installed_size"] = 524'288'000;
    return entry;
}

// Puts the archives and the catalogue on the server. Main calls it twice with different Whisper
// versions and all else equal: the first version gets installed, and the second then counts as an
// update.
void serveCatalogue(const char *whisperVersion)
{
    using pluginfixture::zip;
    // One small archive answers for three plugins, since no shot depends on what is inside.
    // "esrgan" gets no route at all, as no code here installs it.
    const QByteArray archive = zip({{"model.bin", "weights"}});
    for (const char *id : {"whisper", "demucs", "subtitle-sync"})
        g_pluginServer->serve(QStringLiteral("/archives/%1.zip").arg(QLatin1String(id)), archive);
    // A third of a larger archive, then nothing: the card shows the bytes so far and "취소".
    QByteArray noise(384 * 1024, Qt::Uninitialized);
    // The array starts uninitialized, so every byte is written here, by a formula that gives the
    // same data on each run. The first term alone would repeat every 251 bytes; the second shifts
    // the pattern every 128 bytes. Byte 1 is 7919 % 251 = 138. The sum passes the 32-bit range
    // towards the end, so the index type matters.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + (i >> 7) * 104729) % 251);
    LoopbackHttpServer::Response stalled;
    stalled.body = zip({{"model.bin", noise}});
    // Needs the finished body, because the limit is taken from the zipped length and not from the
    // noise: a body of 393'400 bytes would stop after 131'133.
    stalled.stallAfter = stalled.body.size() / 3;
    g_pluginServer->serve(QStringLiteral("/archives/bg-remove.zip"), stalled);
    g_pluginServer->serve(
        QStringLiteral("/plugins.json"),
        pluginfixture::catalogue(
            {pluginEntry("whisper", "Whisper 음성 인식", "speechToText",
                         "OpenAI Whisper로 영상의 음성을 텍스트로 바꾸고 자막 파일을 만듭니다.",
                         {"99개 언어", "SRT·VTT 자막", "타임스탬프", "GPU 가속"}, whisperVersion),
             pluginEntry("demucs", "Demucs 음원 분리", "audioSeparation",
                         "보컬, 드럼, 베이스와 나머지 악기를 각각의 트랙으로 분리합니다.", {"4개 트랙", "고음질"}),
             pluginEntry("esrgan", "Real-ESRGAN 업스케일러", "videoProcessing",
                         "저해상도 영상을 최대 4배까지 선명하게 키웁니다.", {"2×·4× 확대", "애니메이션 모델"}, "0.3.0",
                         {"windows"}),
             pluginEntry("bg-remove", "배경 제거", "imageProcessing", "사진과 영상 프레임에서 배경을 지웁니다.", {}),
             pluginEntry("subtitle-sync", "자막 싱크 맞춤", "other",
                         "음성에 맞춰 자막의 시작과 끝 시각을 자동으로 조정합니다.", {})}));
}

// Shoots the plugin dialog while loading, with a download held half-way, scrolled to its end and
// filtered. It works on the provider shared by both themes, so the filter and the download have to
// be undone at the end.
void shootPlugins(WindowsMainWindow &window, AppContext &context, const QString &theme)
{
    auto &provider = context.providers().get<PluginProvider>();
    {
        // Before the first initialisation: grabbed before the page's first frame starts it.
        PluginProvider fresh(PluginManagerSingleton::instance());
        // The provider is declared before the dialog, so it is destroyed after it, and the page
        // never outlives the provider it refers to.
        WindowsSecondaryDialog loading(QStringLiteral("확장 기능"), new PluginPage(fresh), &window);
        loading.show();
        const QString path = QDir(g_outputFolder).filePath(QStringLiteral("dialog-plugins-loading-%1.png").arg(theme));
        // Grabbed directly instead of through save(), whose settling runs the event loop for 150
        // ms and would let the initialisation begin.
        loading.grab().save(path);
        qInfo("%s", qPrintable(path));
        loading.hide();
    }
    WindowsSecondaryDialog plugins(QStringLiteral("확장 기능"), new PluginPage(provider), &window);
    plugins.show();
    // Initialisation goes on in the event loop, so the condition is polled. If it never comes
    // true, the macro leaves this function and its remaining shots are not taken.
    QTRY_VERIFY(provider.isInitialized());
    waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
    // Started without waiting for the result: the server stops after a third of this archive, so
    // waiting for the installation here would block on the very download the shots are meant to
    // show.
    fireAndForget(provider.installPlugin(QStringLiteral("bg-remove")), "screenshots");
    QTRY_VERIFY_WITH_TIMEOUT(provider.isDownloading(QStringLiteral("bg-remove")), 10'000);
    save(plugins, QStringLiteral("dialog-plugins-") + theme);
    // The cast is unchecked and relies on the dialog having been built with a PluginPage a few
    // lines above.
    auto *page = static_cast<PluginPage *>(plugins.page());
    if (auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pluginScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(plugins, QStringLiteral("dialog-plugins-end-") + theme);
    // Of the five entries served only "esrgan" has this category, so the filtered list comes down
    // to a single card.
    provider.setSelectedCategory(PluginCategory::videoProcessing);
    save(plugins, QStringLiteral("dialog-plugins-filtered-") + theme);
    provider.setSelectedCategory(std::nullopt);
    // Back to the same state for the other theme.
    provider.cancelOperation(QStringLiteral("bg-remove"));
    // Cancelling takes effect through the event loop. The function returns once the progress entry
    // is gone, so the second theme can start the same download from the beginning.
    QTRY_VERIFY_WITH_TIMEOUT(!provider.getProgress(QStringLiteral("bg-remove")), 10'000);
}

// Shoots the dialogs for one theme. The two ports give the installer its two situations: one
// accepts a connection and stays silent, the other has nothing listening and refuses at once.
void shootDialogs(WindowsMainWindow &window, AppContext &context, const QString &theme, quint16 stallingPort,
                  quint16 closedPort)
{
    {
        // Main runs this before it builds the QueueScene, so this is the dialog without that
        // scene's tasks.
        WindowsSecondaryDialog batch(QStringLiteral("배치 작업"), new QueuePage(context), &window);
        batch.show();
        save(batch, QStringLiteral("dialog-batch-") + theme);
    }
    shootPlugins(window, context, theme);
    auto &settings = context.providers().get<SettingsProvider>();
    {
        // The address is in place before the provider and the dialog exist, so the installation
        // that starts with them can't go anywhere else.
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL",
                QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(stallingPort).toUtf8());
        // A provider of its own for each scene instead of the one in the context, so the busy
        // state here can't leak into the failed scene below or into the main window.
        ToolInstallProvider installs(settings, context.providers().get<FileListProvider>());
        WindowsInstallDialog busy(installs, settings, &window);
        busy.show();
        save(busy, QStringLiteral("dialog-install-starting-") + theme);
        ToolInstallProviderTestAccess::bytes(installs, 31'457'280, 83'886'080);
        save(busy, QStringLiteral("dialog-install-progress-") + theme);
        // 5 MiB received and no known total: no percentage can be worked out, so the dialog has to
        // show the amount alone.
        ToolInstallProviderTestAccess::bytes(installs, 5'242'880, -1);
        save(busy, QStringLiteral("dialog-install-unknown-size-") + theme);
        busy.hide();
    }
    {
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL",
                QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(closedPort).toUtf8());
        ToolInstallProvider installs(settings, context.providers().get<FileListProvider>());
        WindowsInstallDialog failed(installs, settings, &window);
        failed.show();
        // The refusal still has to travel through the download and back to the dialog. Shooting
        // earlier would catch it busy, hence the wait of up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isBusy(), 20000);
        save(failed, QStringLiteral("dialog-install-failed-") + theme);
    }
}

// Fills the queue with a task of most statuses: a stand-in FFmpeg that never ends keeps the
// first one running; the others are cancelled while they wait and then given their outcome.
struct QueueScene
{
    QTemporaryDir folder;
    // Built only in the constructor's body, after the real tools have done their work. Destroying
    // it puts back the PATH it found then, which is g_realPath.
    std::unique_ptr<FakeTool> hang;
    QList<std::shared_ptr<ConvertTask>> tasks;

    explicit QueueScene(AppContext &context)
    {
        // Main has narrowed PATH to a folder without ffmpeg, so the clip could not be made without
        // this.
        qputenv("PATH", g_realPath);
        const QString clip = MediaFixtures(folder.path()).tiny(QStringLiteral("clip.mp4"));
        ProcessManager runner;
        FFprobeWrapper ffprobe(runner);
        const MediaInfo info = waitForTask(ffprobe.probe(clip));
        hang = std::make_unique<FakeTool>(queue_scripts::hang());
        // Keeps the final cancelAll short, since the running process does not end by itself.
        context.ffmpeg().processManager().setKillGracePeriod(std::chrono::milliseconds{100});
        const QStringList names{QStringLiteral("제주도 여행 브이로그 - 첫째 날 성산일출봉과 우도 자전거 여행.mp4"),
                                QStringLiteral("회의 녹화 2024-06-12.mkv"),
                                QStringLiteral("interview_raw.mov"),
                                QStringLiteral("강의 03 - 선형대수.mp4"),
                                QStringLiteral("family_dinner.avi"),
                                QStringLiteral("podcast_ep42.wav"),
                                QStringLiteral("졸업식.mp4")};
        // Runs parallel to the names: entry i is the outcome of file i, and both lists hold seven.
        // A name added without an outcome would read past the end of this array.
        const TaskStatus outcomes[] = {TaskStatus::running, TaskStatus::completed, TaskStatus::completed,
                                       TaskStatus::failed,  TaskStatus::cancelled, TaskStatus::queued,
                                       TaskStatus::queued};
        for (int i = 0; i < names.size(); ++i) {
            // Each task gets an input that exists under its own name. All are copies of one clip,
            // so a single probe result serves for the seven of them.
            QFile::copy(clip, folder.filePath(names[i]));
            auto task = std::make_shared<ConvertTask>(folder.filePath(names[i]),
                                                      folder.filePath(QStringLiteral("out%1.mp4").arg(i)),
                                                      toSettings(ConvertPreset::smartphone), info);
            TaskQueueTestAccess::enqueue(context.taskQueue(), task);
            tasks << task;
            // These stay in the queue as they are: the first holds the running place and the last
            // two wait behind it.
            if (outcomes[i] == TaskStatus::running || outcomes[i] == TaskStatus::queued)
                continue;
            // The task is really cancelled first, so the queue will not start it later. Its
            // outcome is written only after the wait, or the cancellation would overwrite it.
            waitForTask(context.taskQueue().cancelTask(task->id));
            task->status = outcomes[i];
            if (outcomes[i] == TaskStatus::failed)
                task->errorMessage = QStringLiteral(
                    "Encoder 'hevc_nvenc' not found: 이 컴퓨터의 그래픽 카드가 지원하지 않습니다");
        }
        // One more report, so the counts include the outcomes given above.
        context.taskQueue().pauseTask(tasks[0]->id);
        // Resumed at once, so the first task is running again when the shots begin. The pair
        // changes nothing in the end except that the queue reports.
        context.taskQueue().resumeTask(tasks[0]->id);
        // PATH stays on the stand-in while the scene lasts: the running task looks for FFmpeg
        // after this returns, and the waiting ones when they start.
    }
};

// Shoots the batch dialog over the same scene in both themes, so the first task and the status
// filter must be left as they were found.
void shootQueue(WindowsMainWindow &window, AppContext &context, QueueScene &scene, const QString &theme)
{
    auto &queue = context.providers().get<QueueProvider>();
    {
        WindowsSecondaryDialog batch(QStringLiteral("배치 작업"), new QueuePage(context), &window);
        batch.show();
        // Starting reset the running task's figures; these are what a run reports half-way.
        scene.tasks[0]->updateProgress(0.42, std::chrono::minutes{65} + std::chrono::seconds{30});
        // The progress was written straight into the task, so pausing and resuming makes the queue
        // report it. The dialog then has 42 % and 3930 s to show, which is 1:05:30.
        context.taskQueue().pauseTask(scene.tasks[0]->id);
        context.taskQueue().resumeTask(scene.tasks[0]->id);
        save(batch, QStringLiteral("dialog-batch-tasks-") + theme);
        context.taskQueue().pauseTask(scene.tasks[0]->id);
        save(batch, QStringLiteral("dialog-batch-paused-") + theme);
        // Running again before the filters, so those shots and the next theme do not show a paused
        // task.
        context.taskQueue().resumeTask(scene.tasks[0]->id);
        // Pressed through the button, so the filter goes the way a user's click does. The object
        // name has to exist, because the result is used without a check.
        batch.findChild<QAbstractButton *>(QStringLiteral("filterQueued"))->click();
        save(batch, QStringLiteral("dialog-batch-filter-queued-") + theme);
        batch.findChild<QAbstractButton *>(QStringLiteral("filterFailed"))->click();
        save(batch, QStringLiteral("dialog-batch-filter-failed-") + theme);
        batch.findChild<QAbstractButton *>(QStringLiteral("filterFailed"))->click(); // back to all
        batch.resize(WindowsMainWindow::kMinimumSize);
        save(batch, QStringLiteral("dialog-batch-small-") + theme);
    }
    // The filter belongs to the provider, which outlives the dialog, so it is cleared here in any
    // case.
    queue.setStatusFilter(std::nullopt);
}

// The convert page with work on it: real files probed by the real FFprobe (one of them not
// media), the recipe for video, for MP3 and for a target size, and tasks mid-run.
void shootConvertPage(WindowsMainWindow &window, AppContext &context, const QString &theme, MediaFixtures &media)
{
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = context.providers().get<ConvertProvider>();
    // shootUnreadableStart empties the list at the end of each theme, so the files are added again
    // for the dark one. The check keeps a list that is still filled from getting duplicates.
    if (files.files().isEmpty()) {
        waitForTask(files.addFiles({media.videoWithAudio(QStringLiteral("여름 휴가 영상 - 제주도 2024.mp4"), 3.0),
                                    media.audioOnly(QStringLiteral("interview.m4a"), 2.0),
                                    media.textAsMp4(QStringLiteral("broken_recording.mp4"))}));
        // Index 1 is the sound file, by the order of the list above; toggling it makes one row
        // differ from its neighbours in the shots.
        files.toggleSelection(files.files().at(1).id());
    }
    window.setPageIndex(0);
    ConvertPage &page = window.convertPage();
    page.setRightPanelIndex(0);
    // The rows ask for their pictures as they are painted; the shots show them arrived.
    auto &thumbnails = context.providers().get<ThumbnailProvider>();
    // The picture itself is thrown away. Without this paint no row would have asked for a
    // thumbnail yet, the count could be zero already, and the wait below would end too early.
    window.grab();
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.pendingCount() == 0, 10000);
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("recipeScroll"));
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        const QString suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme);
        // The loop body ends with a WebM recipe and a target size, so each size first returns to
        // the default recipe.
        convert.applySettings(ConvertSettings{});
        convert.setVideoSettings(VideoSettings::standard());
        scroll->verticalScrollBar()->setValue(0);
        save(window, QStringLiteral("convert-files") + suffix);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        save(window, QStringLiteral("convert-video-settings") + suffix);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, QStringLiteral("convert-settings-end") + suffix);
        convert.applyPreset(ConvertPreset::mp3Extract);
        scroll->verticalScrollBar()->setValue(0);
        save(window, QStringLiteral("convert-mp3") + suffix);
        // The maximum is read again because the MP3 recipe need not be as tall as the video one.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, QStringLiteral("convert-mp3-end") + suffix);
        VideoSettings target = VideoSettings::standard().copyWith(
            {.qualityMode = QualityMode::targetSize, .targetSizeMb = 25.0});
        convert.applySettings(ConvertSettings{});
        convert.setVideoSettings(target);
        // The container is changed last and alone, over video settings that stay as they are; that
        // produces the mismatch the shot is named for.
        convert.setOutputFormat(ContainerFormat::webm);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        save(window, QStringLiteral("convert-target-size-mismatch") + suffix);
    }
    // The smallest window with the FFmpeg banner on top and more files than fit: the list must
    // still show four rows.
    if (files.files().size() < 6) {
        // Three more on top of the three from the start make six. The size check keeps a repeated
        // call from adding them twice.
        waitForTask(files.addFiles({media.tiny(QStringLiteral("clip_a.mp4"), 1.0),
                                    media.tiny(QStringLiteral("clip_b.mp4"), 1.0),
                                    media.tiny(QStringLiteral("clip_c.mp4"), 1.0)}));
    }
    if (auto *banner = window.findChild<QWidget *>(QStringLiteral("ffmpegBanner"))) {
        window.resize(WindowsMainWindow::kMinimumSize);
        scroll->verticalScrollBar()->setValue(0);
        // Shown by hand: the real tools are in reach by now, so the banner would not appear by
        // itself. It has to be hidden again before the next shot.
        banner->show();
        // The name spells out the size while the window takes kMinimumSize, so the two have to be
        // changed together, here and in the other names like it.
        save(window, QStringLiteral("convert-files-banner-980x640-") + theme);
        banner->hide();
        // Hands the drop zone a text file directly, without a drag, to bring up its refusal.
        page.inputPanel()->dropZone()->offer({QStringLiteral("/home/user/notes.txt")});
        save(window, QStringLiteral("convert-drop-refused-980x640-") + theme);
    }
    window.resize(1280, 800);
    convert.applySettings(ConvertSettings{});
    convert.setVideoSettings(VideoSettings::standard());

    // Tasks in every state the list shows, set by hand: a real run would not hold still.
    if (convert.tasks().isEmpty()) {
        // Four tasks from the same clip. They are removed at the end of this function, so each
        // theme finds the list empty and builds them again.
        const QString clip = files.files().at(0).path();
        for (int i = 0; i < 4; ++i)
            waitForTask(convert.addTask(clip));
        const auto tasks = convert.tasks();
        // Each task is started before it gets its end state, in the order of a real run. The
        // fourth is left untouched and shows a task that still waits.
        tasks[0]->start();
        tasks[0]->notes << QStringLiteral("목표 크기 10.0 MB, 결과 9.7 MB (-2.6 %)")
                        << QStringLiteral("하드웨어 인코더(h264_nvenc)를 쓸 수 없어 소프트웨어 인코더(libx264)를 "
                                          "사용했습니다. (Cannot load libcuda.so.1)");
        tasks[0]->complete();
        tasks[1]->start();
        tasks[1]->fail(QStringLiteral("FFmpegException: Encoder libx265 not found (exit code 1): the build of "
                                      "FFmpeg in use was made without it"));
        tasks[2]->start();
        tasks[2]->updateProgress(0.723, std::chrono::seconds(125));
        tasks[2]->stage = QStringLiteral("인코딩 중 (2/2)");
        // The tasks were changed behind the provider's back, so its signal is sent by hand, once,
        // after the last change. Without it the page would not learn of the new states.
        Q_EMIT convert.changed();
    }
    page.setRightPanelIndex(1);
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        save(window, QStringLiteral("convert-progress-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme));
    }
    window.resize(1280, 800);
    // Later shots expect the recipe panel, index 0, in front; index 1 is the task list.
    page.setRightPanelIndex(0);
    // The task set running by hand would keep the toolbar's stop button on in later shots.
    for (const auto &task : convert.tasks())
        convert.removeTask(task);
}

// What the edit page refuses, with real files read by the real FFprobe: a range past the end
// of a clip, a sound-only file to rotate, and two unlike files to merge (with the re-encoding
// merge it offers instead).
void shootEditChecks(WindowsMainWindow &window, AppContext &context, const QString &theme, MediaFixtures &media)
{
    // Each check needs what FFprobe read from the file, and that arrives some time after the file
    // is set. So each shot waits for mediaInfo first; before that the page has no grounds to
    // refuse anything.
    auto &edit = context.providers().get<EditProvider>();
    EditPage &page = window.editPage();
    window.setPageIndex(1);
    const QString clip = media.videoWithAudio(QStringLiteral("바닷가 산책.mp4"), 10.0);
    const QString sound = media.audioOnly(QStringLiteral("인터뷰 녹음.m4a"), 2.0);
    const QString wide = media.sizedClip(QStringLiteral("드론 촬영 640x360.mp4"), 2.0, QStringLiteral("640x360"), 30);
    edit.setCurrentFile(clip);
    // The clip is 10 s long, so a range from 30 to 40 s lies wholly behind its end.
    edit.setTrimStart(std::chrono::seconds{30});
    edit.setTrimEnd(std::chrono::seconds{40});
    page.setSelectedTab(0);
    QTRY_VERIFY(edit.mediaInfo(clip).has_value());
    save(window, QStringLiteral("edit-trim-refused-") + theme);
    edit.setCurrentFile(sound);
    page.setSelectedTab(1);
    QTRY_VERIFY(edit.mediaInfo(sound).has_value());
    save(window, QStringLiteral("edit-rotate-sound-only-") + theme);
    edit.setCurrentFile(clip);
    page.setSelectedTab(4);
    edit.addMergeFile(clip);
    edit.addMergeFile(wide);
    // Only the wide clip is waited for: the details of the other one were already there for the
    // trim shot.
    QTRY_VERIFY(edit.mediaInfo(wide).has_value());
    save(window, QStringLiteral("edit-merge-refused-") + theme);
    for (const QString &path : edit.mergeFiles())
        edit.removeMergeFile(path);
    // The file and the tab are put back, so the trim previews start from an empty edit page.
    edit.setCurrentFile(std::nullopt);
    page.setSelectedTab(0);
}

// The trim tab over a clip with a keyframe every two seconds, cut 3 to 7 s: the range, the
// frames at both ends and the note on where the lossless cut really starts; then the merge
// list of real clips with their pictures. At both window sizes.
void shootTrimPreviews(WindowsMainWindow &window, AppContext &context, const QString &theme, MediaFixtures &media)
{
    auto &edit = context.providers().get<EditProvider>();
    auto &previews = context.providers().get<TrimPreviewProvider>();
    auto &thumbnails = context.providers().get<ThumbnailProvider>();
    EditPage &page = window.editPage();
    window.setPageIndex(1);
    page.setSelectedTab(0);
    const QString clip = media.keyframeClip(QStringLiteral("제주 해변 일몰 타임랩스.mp4"), 10.0, 50);
    edit.setCurrentFile(clip);
    QTRY_VERIFY(edit.mediaInfo(clip).has_value());
    edit.setTrimMode(TrimMode::lossless);
    // 3 s falls between the keyframes at 2 and 4 s, so a lossless cut can't begin exactly there
    // and the note has something to say. A start at 4 s would give it nothing to report.
    edit.setTrimStart(std::chrono::seconds{3});
    edit.setTrimEnd(std::chrono::seconds{7});
    // The keyframe position is worked out in the background and stays empty until then. Shooting
    // earlier would miss the note.
    QTRY_VERIFY_WITH_TIMEOUT(edit.losslessCut().has_value(), 10000);
    // The two frames arrive independently, so both have to be ready; otherwise one side of the
    // shot could still be loading.
    QTRY_VERIFY_WITH_TIMEOUT(previews.start().state == TrimPreviewProvider::State::ready
                                 && previews.end().state == TrimPreviewProvider::State::ready,
                             10000);
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        save(window, QStringLiteral("edit-trim-previews-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme));
    }
    // The small window shows the note once scrolled to it.
    auto *trim = page.findChild<QScrollArea *>(QStringLiteral("trimPanel"));
    // The window still has its smallest size here, because the loop above ends with it; the name
    // of the shot below relies on that order.
    trim->verticalScrollBar()->setValue(trim->verticalScrollBar()->maximum());
    save(window,
         QStringLiteral("edit-trim-note-%1x%2-%3")
             .arg(WindowsMainWindow::kMinimumSize.width())
             .arg(WindowsMainWindow::kMinimumSize.height())
             .arg(theme));
    trim->verticalScrollBar()->setValue(0);
    page.setSelectedTab(4);
    edit.addMergeFile(clip);
    edit.addMergeFile(media.keyframeClip(QStringLiteral("한라산 등반.mp4"), 4.0, 50));
    // A sound file among the clips, so the list also shows a row that has no video frame to
    // picture.
    edit.addMergeFile(media.audioOnly(QStringLiteral("배경 음악.m4a"), 2.0));
    // Asks the provider for its list at every poll and is true only when each file in it has been
    // read. An empty list would pass at once, so it is used after the files are added.
    const auto allRead = [&edit] {
        for (const QString &path : edit.mergeFiles()) {
            if (!edit.mediaInfo(path))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allRead(), 10000);
    // Paints the rows so that they ask for their pictures; only then does a pending count of zero
    // mean that they have arrived.
    window.grab();
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.pendingCount() == 0, 10000);
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        save(window, QStringLiteral("edit-merge-thumbnails-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme));
    }
    for (const QString &path : edit.mergeFiles())
        edit.removeMergeFile(path);
    edit.setCurrentFile(std::nullopt);
    page.setSelectedTab(0);
    window.resize(1280, 800);
}

// A start with an unreadable file among good ones: the good ones convert, the page names the
// bad one and why, and its card says it failed.
void shootUnreadableStart(WindowsMainWindow &window, AppContext &context, const QString &theme, MediaFixtures &media)
{
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = context.providers().get<ConvertProvider>();
    window.setPageIndex(0);
    // The convert page's shots left their files in the list; they would be converted along with
    // these three.
    files.clearFiles();
    waitForTask(files.addFiles({media.tiny(QStringLiteral("강아지 산책.mp4"), 1.0),
                                media.textAsMp4(QStringLiteral("깨진 녹화본.mp4")),
                                media.tiny(QStringLiteral("생일 파티.mp4"), 1.0)}));
    files.selectAll();
    convert.applyPreset(ConvertPreset::messenger);
    // Runs with the real tools and the text file in the middle of the selection, so good files
    // stand on both sides of the one that can't be read.
    waitForTask(convert.startConversion(files.selectedFilePaths()));
    settle();
    save(window, QStringLiteral("convert-unreadable-file-") + theme);
    window.resize(WindowsMainWindow::kMinimumSize);
    save(window, QStringLiteral("convert-unreadable-file-980x640-") + theme);
    window.resize(1280, 800);
    // The report and the tasks belong to the provider, so they would otherwise still be there in
    // the next theme's shots.
    convert.dismissStartReport();
    for (const auto &task : convert.tasks())
        convert.removeTask(task);
    window.convertPage().setRightPanelIndex(0);
    files.clearFiles();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelPro"));
    QApplication::setOrganizationName(QStringLiteral("QuorvelPro"));
    g_outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_outputFolder);

    // The convert page needs the real tools to probe its files; they are found now and put in
    // reach only after the banner's screenshots.
    const QString realTools[] = {QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                 QStandardPaths::findExecutable(QStringLiteral("ffprobe"))};
    QTemporaryDir media;
    MediaFixtures fixtures(media.path());

    // A home of its own with no FFmpeg in reach, so the banner and the missing-tool rows show.
    QTemporaryDir home;
    QTemporaryDir emptyPath;
    // Must come before PATH is narrowed below, or the queue scene would have no ffmpeg to make its
    // clip with.
    g_realPath = qgetenv("PATH");
    qputenv("APPDATA", home.filePath(QStringLiteral("appdata")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("QUORVEL_BOX_DIR", home.filePath(QStringLiteral("boxes")).toUtf8());
    // Long enough that the downloads held on purpose are still counted as running while their
    // dialogs are shot.
    qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", "60");
    // curl stays within reach: the installation dialog downloads with it.
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("curl")),
                QDir(emptyPath.path()).filePath(QStringLiteral("curl")));
    qputenv("PATH", emptyPath.path().toUtf8());
    // Opened only after the folder variables are set, so the settings written during the shots go
    // to the temporary home and not to the user's own.
    BoxStore::initialize(platform::boxStoreFolder());

    QTcpServer stalling; // accepts and never answers: an installation stays busy
    // No port is given, so the system picks a free one and two runs at the same time do not
    // collide.
    stalling.listen(QHostAddress::LocalHost);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // Read before closing, because a closed server reports port 0. The number was free a moment
    // ago and nothing listens on it now, so connections are refused.
    const quint16 closedPort = closed.serverPort();
    closed.close();

    LoopbackHttpServer pluginServer;
    // Has to be set before serveCatalogue, which reaches the server through this pointer.
    g_pluginServer = &pluginServer;
    qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", pluginServer.url(QStringLiteral("/plugins.json")).toEncoded());
    // Whisper 1.0.0 installed, 1.2.0 offered: its card shows "업데이트".
    serveCatalogue("1.0.0");
    waitForTask(PluginManagerSingleton::initialize());
    waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
    waitForTask(PluginManagerSingleton::instance().install(QStringLiteral("whisper")));
    // Order matters: 1.0.0 is installed before 1.2.0 is served. The other way round the newer
    // version would be installed and no update would be left to offer.
    serveCatalogue("1.2.0");
    // Initialised a second time so that the manager sees the new catalogue beside the version it
    // has installed.
    waitForTask(PluginManagerSingleton::instance().initialize());

    // Built after the environment and the plugin manager are ready, since its providers are used
    // with both from the first shot.
    AppContext context;
    QuorvelApp root(application, context);
    root.show();
    settle(600);
    auto &settings = context.providers().get<SettingsProvider>();
    for (const auto &[mode, name] :
         {std::pair{ThemeMode::light, QStringLiteral("light")}, std::pair{ThemeMode::dark, QStringLiteral("dark")}}) {
        waitForTask(settings.setThemeMode(mode));
        settle(300);
        shootWindow(*root.mainWindow(), context, name);
        shootDialogs(*root.mainWindow(), context, name, stalling.serverPort(), closedPort);
    }
    {
        // The queue's stand-in FFmpeg hangs; it must be gone before the convert page runs real ones.
        QueueScene scene(context);
        // One scene serves both themes, so the clip is made and the seven tasks are set up only
        // once.
        for (const auto &[mode, name] : {std::pair{ThemeMode::light, QStringLiteral("light")},
                                         std::pair{ThemeMode::dark, QStringLiteral("dark")}}) {
            waitForTask(settings.setThemeMode(mode));
            settle(300);
            shootQueue(*root.mainWindow(), context, scene, name);
        }
        waitForTask(context.ffmpeg().cancelAll());
    }
    for (const QString &tool : realTools)
        QFile::link(tool, QDir(emptyPath.path()).filePath(QFileInfo(tool).fileName()));
    // Earlier searches ran without these tools, and a remembered result would keep them hidden.
    PlatformPaths::clearToolCache();
    // The banner follows the tool search, which now finds them.
    waitForTask(settings.checkAvailability());
    for (const auto &[mode, name] :
         {std::pair{ThemeMode::light, QStringLiteral("light")}, std::pair{ThemeMode::dark, QStringLiteral("dark")}}) {
        waitForTask(settings.setThemeMode(mode));
        settle(300);
        shootConvertPage(*root.mainWindow(), context, name, fixtures);
        shootEditChecks(*root.mainWindow(), context, name, fixtures);
        shootTrimPreviews(*root.mainWindow(), context, name, fixtures);
        // Last in the round, because it clears the file list that shootConvertPage fills at its
        // start.
        shootUnreadableStart(*root.mainWindow(), context, name, fixtures);
    }
    return 0;
}
