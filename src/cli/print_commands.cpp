#include "cli/print_commands.h"
#include "cli/failure_line.h"

#include "base/platform/input_file.h"
#include "base/platform/output_file.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/command_table.h"
#include "cli/convert_options.h"
#include "cli/convert_recipe.h"
#include "cli/shell_quote.h"
#include "context/app_context.h"
#include "engine/ffmpeg/encode_plan.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/recipe_check.h"
#include "engine/process/platform_paths.h"
#include "models/convert_task.h"
#include "models/enum_attributes.h"
#include "providers/convert_provider.h"
#include "services/convert_service.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <optional>
#include <vector>

namespace {

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString jsonLine(const QStringList &words)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString &word : words)
        array.push_back(word.toStdString());
    return QString::fromStdString(array.dump());
}

bool hasLineBreak(const QStringList &words)
{
    for (const QString &word : words) {
        if (word.contains(QLatin1Char('\n')) || word.contains(QLatin1Char('\r')))
            return true;
    }
    return false;
}

// Prints the commands of one batch, in the order of the files. Each output name is claimed
// only in memory, against the files that exist and the names handed out before it.
class CommandPrinter
{
public:
    CommandPrinter(CommandInvocation &invocation, const ConvertOptions &options)
        : m_invocation(invocation)
        , m_options(options)
        , m_convert(prepareConvertRecipe(invocation.context(), options))
        , m_settings(m_convert.settings())
    {
        // A probe is a process start and a read of the file, which matters with thousands of
        // files on shared storage. Only two things of the input go into a command beyond its
        // path: its duration (a GIF's palette, a size target's ceiling) and what the recipe
        // check reads (a copied stream's codec, the frame an AV1 encode starts from, which
        // kinds of stream there are). When neither applies, every file with video or audio
        // gets the same verdict and the same arguments, so none is probed; a file that holds
        // neither is then left to FFmpeg to refuse when the command runs.
        m_probe = recipecheck::dependsOnInput(m_settings) || FFmpegWrapper::argumentsReadDuration(m_settings);
    }

    int run()
    {
        // One line is one FFmpeg run; two passes are two runs sharing a statistics file, which
        // a scheduler could place on different machines. Whether an input of known length would
        // get two passes is the conversion's own rule.
        MediaInfo timed = recipecheck::anyMediaInput();
        timed.duration = std::chrono::seconds{1};
        if (firstAttempt(m_settings, timed).twoPass) {
            m_invocation.err << "--print-commands prints one FFmpeg run per file; leave out --two-pass\n";
            return 2;
        }
        const auto ffmpeg = waitForTask(PlatformPaths::getFFmpegPath());
        if (!ffmpeg) {
            m_invocation.err << failureline::of(
                QStringLiteral("convert"), QString(),
                ConvertServiceException(QStringLiteral("FFmpeg not found. Please install it from Settings.")))
                             << '\n';
            return 1;
        }
        m_ffmpeg = absolute(*ffmpeg);
        // The commands use the encoders a conversion here would: a hardware encoder this
        // machine cannot run gives way to the software one, as it would in a conversion.
        auto settled = waitForTask(m_invocation.context().ffmpeg().settleEncoders(m_settings));
        if (settled.refusal) {
            for (const QString &path : m_options.files)
                m_invocation.err << failureline::line(QStringLiteral("convert"), path, failureline::kCannotConvert,
                                                      *settled.refusal)
                                 << '\n';
            return 1;
        }
        if (settled.fallbackNote)
            m_invocation.err << "quorvel: convert: " << *settled.fallbackNote << '\n';
        m_settings = std::move(settled.settings);
        // Every probe the recipe needs is asked for at once (the wrapper runs one FFprobe per
        // core); the commands are still printed in the order the files were given.
        std::vector<std::optional<QCoro::Task<MediaInfo>>> probes;
        probes.reserve(size_t(m_options.files.size()));
        for (const QString &path : m_options.files) {
            if (m_probe && !inputFileProblem(path))
                probes.emplace_back(m_invocation.context().ffprobe().probe(path));
            else
                probes.emplace_back(std::nullopt);
        }
        int exitCode = 0;
        for (qsizetype i = 0; i < m_options.files.size(); ++i) {
            if (!printOne(m_options.files[i], std::move(probes[size_t(i)])))
                exitCode = 1;
            m_invocation.out.flush();
        }
        return exitCode;
    }

private:
    // The probe, when the recipe needs one and the file could be read, was started with the
    // others; it is awaited before anything else, so none is left running unawaited.
    bool printOne(const QString &path, std::optional<QCoro::Task<MediaInfo>> probe)
    {
        QTextStream &err = m_invocation.err;
        std::optional<MediaInfo> probed;
        std::optional<QString> probeFailure;
        if (probe) {
            try {
                probed = waitForTask(std::move(*probe));
            } catch (const std::exception &failure) {
                probeFailure = failureline::of(QStringLiteral("convert"), path, failure);
            }
        }
        // The messages are those of a conversion of the same file.
        if (const auto problem = inputFileProblem(path)) {
            err << failureline::of(QStringLiteral("convert"), path, ConvertServiceException(*problem)) << '\n';
            return false;
        }
        MediaInfo input = recipecheck::anyMediaInput();
        if (m_probe) {
            if (probeFailure) {
                err << *probeFailure << '\n';
                return false;
            }
            if (!probed) {
                // Unreadable when the probes were asked for, readable now: read it now.
                try {
                    probed = waitForTask(m_invocation.context().ffprobe().probe(path));
                } catch (const std::exception &failure) {
                    err << failureline::of(QStringLiteral("convert"), path, failure) << '\n';
                    return false;
                }
            }
            input = std::move(*probed);
        }
        if (const auto refusal = recipecheck::refusal(m_settings, input)) {
            err << failureline::line(QStringLiteral("convert"), path, failureline::kCannotConvert, *refusal) << '\n';
            return false;
        }

        QString output;
        try {
            output = m_options.outputPath ? *m_options.outputPath
                                          : absolute(unclaimedOutputPath(m_convert.buildOutputPath(path), m_claimed));
        } catch (const std::exception &failure) {
            err << failureline::of(QStringLiteral("convert"), path, failure) << '\n';
            return false;
        }
        const ConvertTask task(absolute(path), output, m_settings, std::move(input));
        const QStringList words = QStringList{m_ffmpeg} + FFmpegWrapper::standaloneArguments(task);
        if (!m_options.json && hasLineBreak(words)) {
            // One command per line is what parallel and a job array read; JSON escapes it.
            err << failureline::line(QStringLiteral("convert"), path,
                                     QStringLiteral("줄바꿈이 든 이름은 한 줄 명령으로 쓸 수 없습니다"),
                                     QStringLiteral("use --json"))
                << '\n';
            return false;
        }
        // FFmpeg makes no folders, and a conversion makes its output folder before it starts.
        if (const QString folder = QFileInfo(output).absolutePath(); !QDir().mkpath(folder)) {
            err << failureline::line(QStringLiteral("convert"), path,
                                     QStringLiteral("출력 폴더를 만들 수 없습니다: ") + folder)
                << '\n';
            return false;
        }
        m_claimed.insert(output);
        m_invocation.out << (m_options.json ? jsonLine(words) : shellquote::command(words)) << '\n';
        return true;
    }

    CommandInvocation &m_invocation;
    const ConvertOptions &m_options;
    ConvertProvider &m_convert;
    ConvertSettings m_settings;
    bool m_probe = true;
    QString m_ffmpeg;
    QSet<QString> m_claimed;
};

} // namespace

int printConvertCommands(CommandInvocation &invocation, const ConvertOptions &options)
{
    return CommandPrinter(invocation, options).run();
}
