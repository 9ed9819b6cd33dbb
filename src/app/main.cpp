#include "app/first_frame.h"
#include "app/quorvel_app.h"
#include "app/startup_report.h"
#include "app/windows_main_window.h"
#include "base/platform/box_folder.h"
#include "base/platform/single_instance.h"
#include "base/support/box_store.h"
#include "base/support/box_store_move.h"
#include "base/support/fire_and_forget.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "quorvel_version.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <string_view>

namespace {

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelPro"));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvelPro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
}

struct WindowOptions
{
    QCommandLineParser parser;
    // Used by smoke tests and scripted screenshots: quit on its own after the given time.
    QCommandLineOption exitAfter{QStringLiteral("exit-after"),
                                 QStringLiteral("Quit after the given number of milliseconds."), QStringLiteral("ms")};

    WindowOptions()
    {
        parser.setApplicationDescription(
            QStringLiteral("Quorvel Pro converts and edits video and audio files with FFmpeg, in a window.\n"
                           "Files given are listed on the convert page; when Quorvel Pro is already running, "
                           "they are handed to its window."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(exitAfter);
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("Media files to list on the convert page."),
                                     QStringLiteral("[FILE...]"));
    }
};

// --help and --version need no window system: they answer on a terminal without a display,
// and the build reads them to write the manual page.
bool asksOnlyForText(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-?" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameTheApplication();
        WindowOptions options;
        options.parser.process(core); // prints and exits
        return 0;
    }

    const QString activationToken = SingleInstance::launcherActivationToken();
    QApplication application(argc, argv);
    nameTheApplication();
    // Wayland desktops find the window's menu entry, and so its icon, by this name; X11 ones
    // take the icon from the window itself.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));

    WindowOptions options;
    QCommandLineParser &parser = options.parser;
    const QCommandLineOption &exitAfter = options.exitAfter;
    parser.process(application);
    // Made absolute here: the window that may receive them works in another folder.
    QStringList files;
    for (const QString &path : parser.positionalArguments())
        files << QDir::cleanPath(QFileInfo(path).absoluteFilePath());

    // Before the stores: a second start hands its files to the window that runs and ends,
    // without touching what belongs to that window.
    SingleInstance instance;
    switch (waitForTask(instance.claimOrHandOver(files, activationToken))) {
    case SingleInstance::Role::first:
        break;
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::unanswered:
        QMessageBox::warning(nullptr, QStringLiteral("Quorvel Pro"),
                             QStringLiteral("Quorvel Pro가 이미 실행 중이지만 응답하지 않습니다.\n\n"
                                            "잠시 후 다시 시도하거나, 실행 중인 Quorvel Pro를 종료한 뒤 다시 여세요."));
        return 1;
    }

    // exit(), not quit(): it also ends the loop of a message box that may be open then.
    if (parser.isSet(exitAfter))
        QTimer::singleShot(parser.value(exitAfter).toInt(), &application, [] { QCoreApplication::exit(0); });

    // The stores come first; without them nothing else can start. A store that cannot be
    // opened is explained to the user, never an abort with nothing shown.
    try {
        // An earlier version kept the store among the user's documents; it moves once.
        BoxStore::initialize(moveBoxStore(platform::earlierBoxStoreFolder(), platform::boxStoreFolder()));
    } catch (const std::exception &failure) {
        const QString reason = exceptionText(failure);
        debugLog("main", QStringLiteral("box store unavailable: ") + reason);
        QMessageBox::critical(nullptr, QStringLiteral("Quorvel Pro"),
                              QStringLiteral("저장소를 열 수 없어 Quorvel Pro를 시작할 수 없습니다.\n\n%1\n\n"
                                             "다른 Quorvel Pro가 실행 중인지, 폴더에 쓸 수 있는지 확인하세요.")
                                  .arg(reason));
        return 1;
    }

    AppContext context;
    QuorvelApp root(application, context);
    root.show();
    reportStartupIfAsked(root.mainWindow()); // the first paint comes from the event loop
    // What the first frame does not show waits for it: the icon theme search, the files given
    // (their probes are child processes), and the services' initialisation (the log store's
    // pruning, FFmpeg's version and encoders, the preset store, the plugin catalogue). On two
    // cores those processes would otherwise share the cores with the first paint.
    runAfterFirstFrame(root.mainWindow(), [&context, window = root.mainWindow(), files] {
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUORVEL_APP_ID)));
        if (!files.isEmpty())
            window->openFiles(files);
        // Not awaited: the window is usable while the services finish initialising.
        fireAndForget(context.initialize(), "main");
    });
    QObject::connect(&instance, &SingleInstance::filesReceived, root.mainWindow(), &WindowsMainWindow::openFiles);
    // exit(), not quit(): it also ends the loop of a message box that may be open then.
    QObject::connect(&root, &QuorvelApp::sessionEnded, &application,
                     [](int status) { QCoreApplication::exit(status); });

    // Presets and logs of a damaged store were the user's: say where they went, once.
    if (const auto &aside = BoxStore::instance().damagedCopy()) {
        QTimer::singleShot(0, &root, [copy = *aside] {
            QMessageBox::information(nullptr, QStringLiteral("Quorvel Pro"),
                                     QStringLiteral("저장된 프리셋과 기록 파일이 손상되어 읽을 수 없었습니다. "
                                                    "손상된 파일은 다음 위치에 보관하고 새 저장소로 시작합니다:\n\n%1")
                                         .arg(copy));
        });
    }
    return QApplication::exec();
}
