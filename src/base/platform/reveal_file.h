#pragma once

#include <QString>

// Shows a file in the system's file manager with the file selected, or, when it no longer
// exists, the folder it was in. Fire and forget: nothing is reported either way.
namespace platform {

struct RevealTarget
{
    bool selectFile = false; // true: select `path` in its folder; false: open the folder `path`
    QString path;
};

// What revealing `path` opens: the file itself while it exists, otherwise its parent folder.
RevealTarget revealTargetFor(const QString &path);

// Windows: explorer /select,PATH or explorer FOLDER. Elsewhere: the desktop's file manager
// over D-Bus (org.freedesktop.FileManager1.ShowItems), falling back to xdg-open on the folder
// when no file manager answers.
void revealFile(const QString &path);

// What the user calls the program revealFile opens, for the texts that name it: "Finder" on a
// Mac, "탐색기" on Windows, "파일 관리자" elsewhere.
QString fileManagerName();

} // namespace platform
