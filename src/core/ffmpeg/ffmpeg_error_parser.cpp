/*
 * Reduces FFmpeg's error output to one short message in two passes. The first tries a ranked list
 * of known phrases against the whole text; only when none matches does the second walk the lines
 * from the end, looking for general error words.
 */
#include "core/ffmpeg/ffmpeg_error_parser.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {
// The order decides, not the position in the text: FFmpeg often prints a generic "Error ..."
// line before the one that names the cause. "." stops at a line end, so a phrase never
// swallows the lines after it.
const std::array<QRegularExpression, 19> &knownFailures()
{
    // Built on the first call and shared by later ones, so the patterns are set up only once.
    static const auto patterns = [] {
        // Keep the most general pattern last. The array size must equal the number of entries: a
        // missing one would be a null pointer, giving an empty pattern that matches any text.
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
        // Returns just the matched phrase, not its line: "in.mp4: No such file or directory" gives
        // "No such file or directory", even if an "Error ..." line came earlier.
        if (match.hasMatch())
            return match.captured(0).trimmed();
    }

    const QStringList lines = stderrText.split(QLatin1Char('\n'));
    // Going backwards favours the final verdict, such as "Conversion failed!". Blank lines,
    // including the empty piece after the last "\n", are skipped.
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
