#pragma once

#include <QString>

#include <optional>

// Why a path cannot be read as a media file, in the program's own words, or none for a
// regular file (a link to one included). "Input file not found: PATH" when nothing is there;
// "Input is not a regular file (a folder): PATH" for a folder, a named pipe, a device or a
// socket, which FFmpeg would otherwise read from forever or refuse with a vaguer message.
std::optional<QString> inputFileProblem(const QString &path);
