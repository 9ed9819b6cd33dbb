/*
 * Probes media files from the command line and prints one line per file, either a readable summary
 * or compact JSON. The command record built at the end carries the runner as a callback. The
 * runner starts the probes through the context's shared FFprobe wrapper, then collects them in
 * argument order. Results go to the invocation's out stream and failures to err.
 */
#include "cli/probe_command.h"
#include "cli/failure_line.h"

#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/cli_output.h"
#include "cli/command_table.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"

#include <nlohmann/json.hpp>

#include <QTextStream>

#include <vector>

namespace {

QString codecSummary(const MediaInfo &info)
{
    QStringList codecs;
    if (info.video)
        codecs << info.video->codecName;
    for (const auto &audio : info.audioStreams)
        codecs << audio.codecName;
    // Video comes first, then each audio stream with repeats kept: H.264 with two AAC tracks gives
    // "h264/aac/aac".
    return codecs.isEmpty() ? QStringLiteral("no streams") : codecs.join(QLatin1Char('/'));
}

QString summary(const MediaInfo &info)
{
    QStringList parts{info.durationString()};
    if (info.video) {
        parts << info.video->resolution();
        parts << codecSummary(info);
        // Four significant digits, not four decimals: 29.97003 prints as 29.97, 119.88 as 119.9
        // and 60 as 60.
        parts << QStringLiteral("%1 fps").arg(info.video->frameRate, 0, 'g', 4);
    } else {
        parts << QStringLiteral("audio only") << codecSummary(info);
    }
    parts << formatByteSize(info.fileSize);
    return info.fileName + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

int runProbe(CommandInvocation &invocation)
{
    const bool json = invocation.isSet(QStringLiteral("json"));
    QTextStream &out = invocation.out;
    QTextStream &err = invocation.err;
    FFprobeWrapper &ffprobe = invocation.context().ffprobe();
    int exitCode = 0;
    // Every probe is asked for at once and the wrapper runs as many as there are cores; the
    // answers are printed in the order the files were given, each as soon as it and those
    // before it are in.
    std::vector<QCoro::Task<MediaInfo>> probes;
    probes.reserve(size_t(invocation.positionals.size()));
    for (const QString &file : invocation.positionals)
        probes.push_back(ffprobe.probe(file));
    for (qsizetype i = 0; i < invocation.positionals.size(); ++i) {
        const QString &file = invocation.positionals[i];
        try {
            // The task is moved out, so each slot can be awaited only once. A failed probe throws
            // here, inside the loop's try, so the remaining files are still reported.
            const MediaInfo info = waitForTask(std::move(probes[size_t(i)]));
            // dump() without an indent escapes line breaks inside strings, which keeps each object
            // on one line.
            if (json)
                out << QString::fromStdString(info.toJson().dump()) << '\n';
            else
                out << summary(info) << '\n';
        } catch (const std::exception &error) {
            err << failureline::of(QStringLiteral("probe"), file, error) << '\n';
            exitCode = 1;
        }
        // Flushing both streams per file keeps results and failures in file order when they share
        // a terminal.
        out.flush();
        err.flush();
    }
    return exitCode;
}

} // namespace

CliCommand probeCommand()
{
    CliCommand command;
    command.name = QStringLiteral("probe");
    command.synopsis = QStringLiteral("[--json] FILE...");
    command.summary = QStringLiteral("Show each file's media information.");
    command.options = {QCommandLineOption(QStringLiteral("json"), QStringLiteral("one JSON object per line"))};
    command.minPositionals = 1;
    command.missingArguments = QStringLiteral("no input files");
    command.run = runProbe;
    return command;
}
