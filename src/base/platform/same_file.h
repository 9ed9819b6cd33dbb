#pragma once

#include <QString>

// Whether two paths name the same existing file: the same canonical path, or on POSIX
// systems the same device and inode (hard links, another letter case on a file system that
// ignores case). A path that does not exist is never the same as another.
bool isSameFile(const QString &first, const QString &second);
