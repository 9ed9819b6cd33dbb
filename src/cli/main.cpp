#include "base/platform/foreign_file_name.h"
#include "base/platform/process_cpu.h"
#include "base/support/debug_log.h"
#include "cli/command_table.h"
#include "quorvel_version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Before the application object, which replaces a locale that is not UTF-8: file names
    // typed in such a locale are in its character set.
    const QStringList arguments = platform::usableArguments(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    // The debug log is for developers; a terminal user sees it only when asking for it.
    if (qEnvironmentVariableIsEmpty("QUORVEL_DEBUG"))
        setDebugLogSink([](const QString &) {});

    QTextStream out(stdout);
    QTextStream err(stderr);
    int code = runCommandLine(arguments, out, err);
    // Output that could not be written (a full disk, a closed pipe) is a failure, never a
    // silent success: the caller would take a cut result for the whole.
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int cause = errno;
        err << "quorvel: 표준 출력에 쓸 수 없습니다 (" << QString::fromLocal8Bit(std::strerror(cause)) << ")\n";
        err.flush();
        if (code == 0)
            code = 1;
    }
    // Benchmarks compare this with the tools' own CPU time.
    if (!qEnvironmentVariableIsEmpty("QUORVEL_REPORT_CPU")) {
        if (const auto cpu = ownCpuTime())
            err << "quorvel cpu seconds: " << QString::number(cpu->count() / 1e6, 'f', 3) << '\n';
    }
    return code;
}
