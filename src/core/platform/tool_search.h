#pragma once

#include <QCoro/QCoroTask>
#include <QString>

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

// Searches the system's executable path for a tool, without a shell. Never fails.
QCoro::Task<std::optional<QString>> searchSystemPath(QString tool);

// Whether a file exists at the path; any error counts as no.
bool isUsableExecutable(const QString &path);

} // namespace platform
