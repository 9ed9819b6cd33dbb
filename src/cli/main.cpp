#include "cli/convert_command.h"
#include "cli/probe_command.h"
#include "cli/convert_options.h"
#include "cli/edit_command.h"
#include "cli/plugins_command.h"
#include "cli/tools_command.h"
#include "context/app_context.h"
#include "core/platform/process_cpu.h"
#include "core/support/debug_log.h"
#include "quorvel_version.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char *const kUsage = R"(Usage: quorvel [--help] [--version] COMMAND [ARGS...]

Converts and edits audio and video files with FFmpeg.

Commands:
  probe [--json] FILE...   Show each file's media information (--json: one JSON object per line).
  convert [OPTIONS] FILE...
                           Convert each file in turn (quorvel convert --help for the options).
  edit OPERATION [OPTIONS] FILE...
                           Trim, merge, change speed, resize, rotate or flip (quorvel edit --help).
  plugins list | install ID | update ID | remove ID
                           List the plugins, or install, update or remove one (quorvel plugins --help).
  tools                    Show where ffmpeg, ffprobe and yt-dlp were found, and FFmpeg's version.
  install-ffmpeg           Download FFmpeg and FFprobe into the tools folder
                           (QUORVEL_FFMPEG_ARCHIVE_URL picks another archive).

Options:
  -h, --help       Show this help and exit.
  -v, --version    Show the version and exit.
)";

} // namespace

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
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        (args.isEmpty() ? err : out) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version") || args.first() == QLatin1String("-v")) {
        out << "quorvel " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }

    const QString command = args.first();
    if (command == QLatin1String("plugins"))
        return runPluginsCommand(args.mid(1), out, err);

    AppContext context;
    if (command == QLatin1String("probe"))
        return runProbeCommand(context, args.mid(1), out, err);
    if (command == QLatin1String("convert")) {
        if (args.size() > 1 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
            out << kConvertUsage;
            return 0;
        }
        const int code = runConvertCommand(context, args.mid(1), out, err);
        // Benchmarks compare this with the tool's own CPU time.
        if (!qEnvironmentVariableIsEmpty("QUORVEL_REPORT_CPU")) {
            if (const auto cpu = ownCpuTime())
                err << "quorvel cpu seconds: " << QString::number(cpu->count() / 1e6, 'f', 3) << '\n';
        }
        return code;
    }

    if (command == QLatin1String("tools"))
        return runToolsCommand(context, out, err);
    if (command == QLatin1String("install-ffmpeg"))
        return runInstallFFmpegCommand(out, err);
    if (command == QLatin1String("edit")) {
        if (args.size() > 1 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
            out << kEditUsage;
            return 0;
        }
        return runEditCommand(context, args.mid(1), out, err);
    }

    err << "quorvel: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
