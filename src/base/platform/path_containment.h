#pragma once

#include <QString>

namespace platform {

// Whether `path` lies strictly below `root`, compared by whole path components after both are
// made absolute and cleaned: "tools-evil" is not inside "tools", and "tools/.." is not either.
// Case is ignored where the file system ignores it (Windows).
bool isPathInside(const QString &root, const QString &path);

} // namespace platform
