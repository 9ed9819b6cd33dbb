#pragma once

#include <QString>

// A path as it must reach ffmpeg or ffprobe: absolute, so that the tool opens it as a plain
// file. A relative name such as "-y.mp4" would be read as an option, "pipe:1" or
// "concat:a|b" as a protocol; an absolute path is always a file. Relative paths are resolved
// against the current folder; absolute ones are passed through unchanged.
QString toolPathArgument(const QString &path);
