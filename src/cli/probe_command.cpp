#include "cli/probe_command.h"

#include "cli/cli_output.h"
#include "context/app_context.h"
#include "core/ffmpeg/ffprobe_wrapper.h"
#include "core/support/quorvel_exception.h"
#include "core/support/wait_for_task.h"

#include <nlohmann/json.hpp>

#include <QTextStream>

namespace {

QString codecSummary(const MediaInfo &info)
{
    QStringList codecs;
    if (info.video)
        codecs << info.video->codecName;
    for (const auto &audio : info.audioStreams)
        codecs << audio.codecName;
    return codecs.isEmpty() ? QStringLiteral("no streams") : codecs.join(QLatin1Char('/'));
}

QString summary(const MediaInfo &info)
{
    QStringList parts{info.durationString()};
    if (info.video) {
        parts << info.video->resolution();
        parts << codecSummary(info);
        parts << QStringLiteral("%1 fps").arg(info.video->frameRate, 0, 'g', 4);
    } else {
        parts << QStringLiteral("audio only") << codecSummary(info);
    }
    parts << formatByteSize(info.fileSize);
    return info.fileName + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

} // namespace

int runProbeCommand(AppContext &context, const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool json = false;
    QStringList files;
    bool optionsEnded = false;
    for (const QString &arg : args) {
        if (!optionsEnded && arg == QLatin1String("--json"))
            json = true;
        else if (!optionsEnded && arg == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && arg.startsWith(QLatin1String("--"))) {
            err << "quorvel probe: unknown option '" << arg << "'\n";
            return 2;
        } else
            files << arg;
    }
    if (files.isEmpty()) {
        err << "Usage: quorvel probe [--json] FILE...\n";
        return 2;
    }

    int exitCode = 0;
    for (const QString &file : files) {
        try {
            const MediaInfo info = waitForTask(context.ffprobe().probe(file));
            if (json)
                out << QString::fromStdString(info.toJson().dump()) << '\n';
            else
                out << summary(info) << '\n';
        } catch (const std::exception &error) {
            err << exceptionText(error) << '\n';
            exitCode = 1;
        }
        out.flush();
        err.flush();
    }
    return exitCode;
}
