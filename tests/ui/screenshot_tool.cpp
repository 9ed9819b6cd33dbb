// Renders every page and dialog of the window in the light and the dark theme, with
// representative state, to PNG files for review: scripts/screenshots runs it.
#include "../plugins/plugin_fixture.h"
#include "app/install_dialog.h"
#include "app/quorvel_app.h"
#include "app/secondary_dialog.h"
#include "app/windows_main_window.h"
#include "context/app_context.h"
#include "core/support/box_store.h"
#include "core/support/fire_and_forget.h"
#include "core/support/wait_for_task.h"
#include "loopback_http_server.h"
#include "pages/plugin_page.h"
#include "pages/queue_page.h"
#include "pages/settings_page.h"
#include "providers/plugin_provider.h"
#include "providers/settings_provider.h"
#include "services/dependency_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

// The plugin catalogue the plugin dialog shows: one of each category, one for another system
// only, one installed with an update offered, and one whose download the server holds.
LoopbackHttpServer *g_pluginServer = nullptr;

nlohmann::ordered_json pluginEntry(const char *id, const char *name, const char *category, const char *description,
                                   std::initializer_list<const char *> features, const char *version = "1.0.0",
                                   std::initializer_list<const char *> platforms = {"windows", "linux", "macos"})
{
    nlohmann::ordered_json entry{{"id", id},
                                 {"name", name},
                                 {"version", version},
                                 {"description", description},
                                 {"category", category}};
    entry["features"] = nlohmann::ordered_json::array();
    for (const char *feature : features)
        entry["features"].push_back(feature);
    entry["supported_platforms"] = nlohmann::ordered_json::array();
    for (const char *platform : platforms)
        entry["supported_platforms"].push_back(platform);
    const QString route = QStringLiteral("/archives/%1.zip").arg(QLatin1String(id));
    entry["download_url"] = g_pluginServer->url(route).toString().toStdString();
    entry["download_size"] = 157'286'400;
    entry["installed_size"] = 524'288'000;
    return entry;
}

void serveCatalogue(const char *whisperVersion)
{
    using pluginfixture::zip;
    const QByteArray archive = zip({{"model.bin", "weights"}});
    for (const char *id : {"whisper", "demucs", "subtitle-sync"})
        g_pluginServer->serve(QStringLiteral("/archives/%1.zip").arg(QLatin1String(id)), archive);
    LoopbackHttpServer::Response held;
    held.body = archive;
    held.holdUntil = 1000; // answered after the server's hold time-out: the install stays busy
    g_pluginServer->serve(QStringLiteral("/archives/bg-remove.zip"), held);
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

void shootPlugins(WindowsMainWindow &window, AppContext &context, const QString &theme)
{
    auto &provider = context.providers().get<PluginProvider>();
    {
        // Before the first initialisation: grabbed before the page's first frame starts it.
        PluginProvider fresh(PluginManagerSingleton::instance());
        WindowsSecondaryDialog loading(QStringLiteral("확장 기능"), new PluginPage(fresh), &window);
        loading.show();
        const QString path = QDir(g_outputFolder).filePath(QStringLiteral("dialog-plugins-loading-%1.png").arg(theme));
        loading.grab().save(path);
        qInfo("%s", qPrintable(path));
        loading.hide();
    }
    WindowsSecondaryDialog plugins(QStringLiteral("확장 기능"), new PluginPage(provider), &window);
    plugins.show();
    QTRY_VERIFY(provider.isInitialized());
    waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
    fireAndForget(provider.installPlugin(QStringLiteral("bg-remove")), "screenshots");
    QTRY_VERIFY(provider.getProgress(QStringLiteral("bg-remove")).has_value());
    save(plugins, QStringLiteral("dialog-plugins-") + theme);
    auto *page = static_cast<PluginPage *>(plugins.page());
    if (auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pluginScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(plugins, QStringLiteral("dialog-plugins-end-") + theme);
    provider.setSelectedCategory(PluginCategory::videoProcessing);
    save(plugins, QStringLiteral("dialog-plugins-filtered-") + theme);
    provider.setSelectedCategory(std::nullopt);
    // Back to the same state for the other theme.
    QTRY_VERIFY_WITH_TIMEOUT(provider.isInstalled(QStringLiteral("bg-remove")), 30'000);
    waitForTask(provider.uninstallPlugin(QStringLiteral("bg-remove")));
}

void shootDialogs(WindowsMainWindow &window, AppContext &context, const QString &theme, quint16 stallingPort,
                  quint16 closedPort)
{
    {
        WindowsSecondaryDialog batch(QStringLiteral("배치 작업"), new QueuePage(context), &window);
        batch.show();
        save(batch, QStringLiteral("dialog-batch-") + theme);
    }
    shootPlugins(window, context, theme);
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelPro"));
    QApplication::setOrganizationName(QStringLiteral("QuorvelPro"));
    g_outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_outputFolder);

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

    LoopbackHttpServer pluginServer;
    g_pluginServer = &pluginServer;
    qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", pluginServer.url(QStringLiteral("/plugins.json")).toEncoded());
    // Whisper 1.0.0 installed, 1.2.0 offered: its card shows "업데이트".
    serveCatalogue("1.0.0");
    waitForTask(PluginManagerSingleton::initialize());
    waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
    waitForTask(PluginManagerSingleton::instance().install(QStringLiteral("whisper")));
    serveCatalogue("1.2.0");
    waitForTask(PluginManagerSingleton::instance().initialize());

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
    return 0;
}
