#include "cli/command_table.h"
#include "core/platform/process_cpu.h"
#include "core/support/debug_log.h"
#include "quorvel_version.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    // The debug log is for developers; a terminal user sees it only when asking for it.
    if (qEnvironmentVariableIsEmpty("QUORVEL_DEBUG"))
        setDebugLogSink([](const QString &) {});

    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = runCommandLine(QCoreApplication::arguments().mid(1), out, err);
    // Benchmarks compare this with the tools' own CPU time.
    if (!qEnvironmentVariableIsEmpty("QUORVEL_REPORT_CPU")) {
        if (const auto cpu = ownCpuTime())
            err << "quorvel cpu seconds: " << QString::number(cpu->count() / 1e6, 'f', 3) << '\n';
    }
    return code;
}
