#pragma once

#include <QString>

#include <optional>

// Picks the one line a user should see out of a failed FFmpeg run's standard error: a known
// failure phrase if there is one, else the last line that reads like an error.
class FFmpegErrorParser final
{
public:
    FFmpegErrorParser() = delete;

    // stderrText: the run's whole standard error, each line ending in "\n". Absent when
    // nothing in it looks like an error.
    static std::optional<QString> parseError(const QString &stderrText);

    // The last lines of standard error that say something: no banner, stream listing,
    // progress, or the generic "Conversion failed!", and no memory addresses ("[mp4 @ 0x…]"
    // reads "[mp4]"). At most `count` lines, oldest first.
    static QStringList meaningfulLines(const QString &stderrText, int count = 3);

    // What a failed run tells the user: the known phrase (or `fallback` when none matched),
    // then on further lines what FFmpeg said last, unless that is the same line.
    static QString describeFailure(const QString &stderrText, const QString &fallback);
};
