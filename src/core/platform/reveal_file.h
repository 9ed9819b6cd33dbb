#pragma once

#include <QString>

// Shows a file in the desktop's file manager, selected where the file manager can do that.
namespace platform {

// Windows: "explorer /select,PATH". Elsewhere: the file manager's D-Bus ShowItems call, and
// when no file manager answers it, "xdg-open" on the folder that holds the file. Returns at
// once; the file manager opens on its own time.
void revealFile(const QString &path);

} // namespace platform
