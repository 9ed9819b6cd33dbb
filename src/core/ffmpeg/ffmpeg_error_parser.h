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
};
