#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The operating-system side of locating tools and the application's folders.
namespace platform {

// The file name of a tool's executable: "ffmpeg.exe" on Windows, "ffmpeg" elsewhere.
QString executableFileName(const QString &tool);

// Folder of the running program's executable, links resolved. Tests can point it elsewhere.
QString programDirectory();
void setProgramDirectoryOverride(const QString &directory);

// The folder that holds the application's data folder: APPDATA when it is set; otherwise on
// Windows the empty text (a path relative to the working folder), and elsewhere the
// per-user data folder, so the program never scatters data into whatever folder it was
// started from.
QString appDataBase();
// The per-user cache folder caches go to when it is not the data folder: $XDG_CACHE_HOME (else
// ~/.cache) outside Windows. Absent on Windows and whenever APPDATA is set, where caches stay
// in the data folder's "cache".
std::optional<QString> cacheBase();

// Searches the system's executable path for a tool directly, without a shell. Where the
// platform's search is a program of its own (Windows `where`), this finds nothing and
// pathSearchCommand() names the program for the process layer to run.
std::optional<QString> findOnSystemPath(const QString &tool);

// The program and arguments that search the executable path, where that takes a program.
std::optional<QStringList> pathSearchCommand(const QString &tool);
// The first usable path that such a program printed.
std::optional<QString> firstFoundPath(const QString &output);

// Whether a file exists at the path; any error counts as no.
bool isUsableExecutable(const QString &path);

} // namespace platform
