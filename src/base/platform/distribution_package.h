#pragma once

#include <QString>

#include <optional>

// How the operating system's own packages provide FFmpeg, when they do: on Debian and its
// family "sudo apt install ffmpeg" installs a build the distribution keeps up to date, which
// is the better way there than the program's own download.
namespace platform {

std::optional<QString> distributionFFmpegCommand();
// The same as a sentence for the banner, the install dialog and the command line; empty
// where the system has no such package manager.
QString distributionFFmpegHint();

} // namespace platform
