#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// File names that are not UTF-8, such as an EUC-KR name on a system set to that character
// set. Qt reads every file name as UTF-8, so such a file cannot be opened by its name; FFmpeg
// opens it by its bytes. A name given on the command line that is not UTF-8 and names a file
// gets a stand-in Qt can open: a symbolic link, in a private folder that goes when the program
// ends, whose name is the file's name decoded from the locale's character set and which points
// at the file's own bytes. Outputs written "beside" the stand-in go, through a second link, to
// the file's real folder.
namespace platform {

// The program's arguments (without the program's own name), each usable as a path: a
// stand-in where one was needed, else the argument decoded as usual. Call it before the
// application object exists: Qt then replaces a locale that is not UTF-8 with one that is.
QStringList usableArguments(int argc, char *argv[]);

// The folder an output "beside" a stand-in belongs in: the file's real folder (or a link to
// it). Nothing for any other path.
std::optional<QString> realFolderOf(const QString &path);

} // namespace platform
