#include "app/quorvel_app.h"
#include "context/app_context.h"
#include "core/support/box_store.h"
#include "core/support/fire_and_forget.h"
#include "quorvel_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvelPro"));
    QApplication::setOrganizationName(QStringLiteral("QuorvelPro"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    // Used by smoke tests and scripted screenshots: quit on its own after the given time.
    const QCommandLineOption exitAfter(QStringLiteral("exit-after"),
                                       QStringLiteral("Quit after the given number of milliseconds."),
                                       QStringLiteral("ms"));
    parser.addOption(exitAfter);
    parser.process(application);

    // The stores come first; without them nothing else can start.
    BoxStore::initialize(BoxStore::defaultFolder());

    AppContext context;
    QuorvelApp root(application, context);
    root.show();

    // Not awaited: the window is usable while the services finish initialising.
    fireAndForget(context.initialize(), "main");

    if (parser.isSet(exitAfter))
        QTimer::singleShot(parser.value(exitAfter).toInt(), &application, &QCoreApplication::quit);
    return QApplication::exec();
}
