// Renders every page and dialog of the window in the light and the dark theme, with
// representative state, to PNG files for review: scripts/screenshots runs it.
#include "app/install_dialog.h"
#include "app/quorvel_app.h"
#include "app/secondary_dialog.h"
#include "app/windows_main_window.h"
#include "context/app_context.h"
#include "core/process/platform_paths.h"
#include "core/support/box_store.h"
#include "core/support/wait_for_task.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "pages/convert_page.h"
#include "pages/plugin_page.h"
#include "pages/queue_page.h"
#include "pages/settings_page.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "services/dependency_manager.h"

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

namespace {

QString g_outputFolder;

void settle(int ms = 150)
{
    QTest::qWait(ms);
}

void save(QWidget &widget, const QString &name)
{
    settle();
    const QString path = QDir(g_outputFolder).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path))
        qWarning("could not write %s", qPrintable(path));
    else
        qInfo("%s", qPrintable(path));
}

void shootWindow(WindowsMainWindow &window, AppContext &context, const QString &theme)
{
    auto &settings = context.providers().get<SettingsProvider>();
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        const QString suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme);
        window.setPageIndex(0);
        save(window, QStringLiteral("window-convert") + suffix);
        window.setPageIndex(1);
        save(window, QStringLiteral("window-edit") + suffix);
        window.setPageIndex(2);
        save(window, QStringLiteral("window-settings") + suffix);
        if (auto *scroll = window.settingsPage().findChild<QScrollArea *>(QStringLiteral("settingsScroll"))) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            save(window, QStringLiteral("window-settings-middle") + suffix);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save(window, QStringLiteral("window-settings-end") + suffix);
            scroll->verticalScrollBar()->setValue(0);
        }
    }
    window.resize(1280, 800);
    // A folder set in the paths section.
    waitForTask(settings.setDefaultOutputDirectory(QStringLiteral("/home/user/Videos/변환된 영상")));
    waitForTask(settings.setUseGpuAccel(false));
    if (auto *scroll = window.settingsPage().findChild<QScrollArea *>(QStringLiteral("settingsScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(window, QStringLiteral("window-settings-folder-set-") + theme);
    waitForTask(settings.setDefaultOutputDirectory(std::nullopt));
    waitForTask(settings.setUseGpuAccel(true));
    window.setPageIndex(0);
}

void shootDialogs(WindowsMainWindow &window, AppContext &context, const QString &theme, quint16 stallingPort,
                  quint16 closedPort)
{
    {
        WindowsSecondaryDialog batch(QStringLiteral("배치 작업"), new QueuePage(context), &window);
        batch.show();
        save(batch, QStringLiteral("dialog-batch-") + theme);
    }
    {
        WindowsSecondaryDialog plugins(QStringLiteral("확장 기능"), new PluginPage(context), &window);
        plugins.show();
        save(plugins, QStringLiteral("dialog-plugins-") + theme);
    }
    auto &settings = context.providers().get<SettingsProvider>();
    {
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL",
                QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(stallingPort).toUtf8());
        DependencyManager installer;
        WindowsInstallDialog busy(installer, settings, &window);
        busy.show();
        save(busy, QStringLiteral("dialog-install-starting-") + theme);
        Q_EMIT installer.downloadBytes(31'457'280, 83'886'080);
        save(busy, QStringLiteral("dialog-install-progress-") + theme);
        Q_EMIT installer.downloadBytes(5'242'880, -1);
        save(busy, QStringLiteral("dialog-install-unknown-size-") + theme);
        busy.hide();
    }
    {
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL",
                QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(closedPort).toUtf8());
        DependencyManager installer;
        WindowsInstallDialog failed(installer, settings, &window);
        failed.show();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isBusy(), 20000);
        save(failed, QStringLiteral("dialog-install-failed-") + theme);
    }
}

// The convert page with work on it: real files probed by the real FFprobe (one of them not
// media), the recipe for video, for MP3 and for a target size, and tasks mid-run.
void shootConvertPage(WindowsMainWindow &window, AppContext &context, const QString &theme, MediaFixtures &media)
{
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = context.providers().get<ConvertProvider>();
    if (files.files().isEmpty()) {
        waitForTask(files.addFiles({media.videoWithAudio(QStringLiteral("여름 휴가 영상 - 제주도 2024.mp4"), 3.0),
                                    media.audioOnly(QStringLiteral("interview.m4a"), 2.0),
                                    media.textAsMp4(QStringLiteral("broken_recording.mp4"))}));
        files.toggleSelection(files.files().at(1).id());
    }
    window.setPageIndex(0);
    ConvertPage &page = window.convertPage();
    page.setRightPanelIndex(0);
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("recipeScroll"));
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        const QString suffix = QStringLiteral("-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme);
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
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, QStringLiteral("convert-mp3-end") + suffix);
        VideoSettings target = VideoSettings::standard().copyWith(
            {.qualityMode = QualityMode::targetSize, .targetSizeMb = 25.0});
        convert.applySettings(ConvertSettings{});
        convert.setVideoSettings(target);
        convert.setOutputFormat(ContainerFormat::webm);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        save(window, QStringLiteral("convert-target-size-mismatch") + suffix);
    }
    window.resize(1280, 800);
    convert.applySettings(ConvertSettings{});
    convert.setVideoSettings(VideoSettings::standard());

    // Tasks in every state the list shows, set by hand: a real run would not hold still.
    if (convert.tasks().isEmpty()) {
        const QString clip = files.files().at(0).path();
        for (int i = 0; i < 4; ++i)
            waitForTask(convert.addTask(clip));
        const auto tasks = convert.tasks();
        tasks[0]->start();
        tasks[0]->complete();
        tasks[1]->start();
        tasks[1]->fail(QStringLiteral("FFmpegException: Encoder libx265 not found (exit code 1): the build of "
                                      "FFmpeg in use was made without it"));
        tasks[2]->start();
        tasks[2]->updateProgress(0.423, std::chrono::seconds(125));
        Q_EMIT convert.changed();
    }
    page.setRightPanelIndex(1);
    for (const QSize size : {QSize(1280, 800), WindowsMainWindow::kMinimumSize}) {
        window.resize(size);
        save(window, QStringLiteral("convert-progress-%1x%2-%3").arg(size.width()).arg(size.height()).arg(theme));
    }
    window.resize(1280, 800);
    page.setRightPanelIndex(0);
    // The task set running by hand would keep the toolbar's stop button on in later shots.
    for (const auto &task : convert.tasks())
        convert.removeTask(task);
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
    qputenv("APPDATA", home.filePath(QStringLiteral("appdata")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("QUORVEL_BOX_DIR", home.filePath(QStringLiteral("boxes")).toUtf8());
    qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", "60");
    // curl stays within reach: the installation dialog downloads with it.
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("curl")),
                QDir(emptyPath.path()).filePath(QStringLiteral("curl")));
    qputenv("PATH", emptyPath.path().toUtf8());
    BoxStore::initialize(BoxStore::defaultFolder());

    QTcpServer stalling; // accepts and never answers: an installation stays busy
    stalling.listen(QHostAddress::LocalHost);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 closedPort = closed.serverPort();
    closed.close();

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
    for (const QString &tool : realTools)
        QFile::link(tool, QDir(emptyPath.path()).filePath(QFileInfo(tool).fileName()));
    PlatformPaths::clearToolCache();
    for (const auto &[mode, name] :
         {std::pair{ThemeMode::light, QStringLiteral("light")}, std::pair{ThemeMode::dark, QStringLiteral("dark")}}) {
        waitForTask(settings.setThemeMode(mode));
        settle(300);
        shootConvertPage(*root.mainWindow(), context, name, fixtures);
    }
    return 0;
}
