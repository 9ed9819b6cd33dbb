#include "engine/ffmpeg/ffmpeg_error_parser.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {
// The order decides, not the position in the text: FFmpeg often prints a generic "Error ..."
// line before the one that names the cause. "." stops at a line end, so a phrase never
// swallows the lines after it.
const std::array<QRegularExpression, 19> &knownFailures()
{
    static const auto patterns = [] {
        const std::array<const char *, 19> sources{
            "No such file or directory",
            "Invalid data found when processing input",
            "does not contain any stream",
            R"(Output file #\d+ does not contain any stream)",
            "Unknown encoder '([^']+)'",
            "Encoder .+ not found",
            "Unknown decoder '([^']+)'",
            "Decoder .+ not found",
            "codec not currently supported",
            "Unrecognized option '([^']+)'",
            "Option .+ not found",
            "Permission denied",
            "No space left on device",
            "Read-only file system",
            "Failed to initialise .+ encoder",
            "Cannot load .+ library",
            "hardware encoding .+ not supported",
            "Av_error:(.+)",
            "Error .+",
        };
        std::array<QRegularExpression, 19> compiled;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            compiled[i] = QRegularExpression(QString::fromLatin1(sources[i]),
                                             QRegularExpression::CaseInsensitiveOption);
        }
        return compiled;
    }();
    return patterns;
}
} // namespace

std::optional<QString> FFmpegErrorParser::parseError(const QString &stderrText)
{
    for (const QRegularExpression &pattern : knownFailures()) {
        const QRegularExpressionMatch match = pattern.match(stderrText);
        if (match.hasMatch())
            return match.captured(0).trimmed();
    }

    const QStringList lines = stderrText.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString lower = trimmed.toLower();
        if (lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("failed"))
            || lower.contains(QLatin1String("invalid")))
            return trimmed;
    }
    return std::nullopt;
}

namespace {
const QRegularExpression &addressPattern()
{
    static const QRegularExpression address(QStringLiteral(" @ 0x[0-9a-fA-F]+\\]"));
    return address;
}

bool isNoise(const QString &line)
{
    static const std::array<const char *, 17> prefixes{
        "ffmpeg version", "built with",         "configuration:",  "libav",     "libsw",   "libpostproc",
        "Input #",        "Output #",           "Stream mapping:", "Press [q]", "frame=",  "size=",
        "video:",         "Conversion failed!", "Metadata:",       "Duration:", "Stream #"};
    for (const char *prefix : prefixes) {
        if (line.startsWith(QLatin1String(prefix)))
            return true;
    }
    // "progress=", "out_time=" and the other key=value lines of the progress blocks.
    static const QRegularExpression keyValue(QStringLiteral("^[a-z_0-9]+=\\S*$"));
    return keyValue.match(line).hasMatch();
}
} // namespace

QStringList FFmpegErrorParser::meaningfulLines(const QString &stderrText, int count)
{
    QStringList picked;
    QStringList lines = stderrText.split(QLatin1Char('\n'));
    // Once FFmpeg has printed a status line, what it said before is the set-up of a run that
    // went on; only what follows the last status line tells how the run ended.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size="))) {
            lines = lines.mid(i + 1);
            break;
        }
    }
    for (auto line = lines.crbegin(); line != lines.crend() && picked.size() < count; ++line) {
        // Indented lines belong to the input and output listings.
        if (line->isEmpty() || line->front().isSpace())
            continue;
        QString text = line->trimmed();
        if (text.isEmpty() || isNoise(text) || text.contains(QLatin1String("[info]")))
            continue;
        text.replace(addressPattern(), QStringLiteral("]"));
        if (!picked.contains(text))
            picked.prepend(text);
    }
    return picked;
}

QString FFmpegErrorParser::describeFailure(const QString &stderrText, const QString &fallback)
{
    QString head = parseError(stderrText).value_or(fallback);
    head.replace(addressPattern(), QStringLiteral("]"));
    QStringList tail = meaningfulLines(stderrText);
    tail.removeIf([&head](const QString &line) { return line == head || line.contains(head); });
    if (tail.isEmpty())
        return head;
    return head + QLatin1Char('\n') + tail.join(QLatin1Char('\n'));
}
