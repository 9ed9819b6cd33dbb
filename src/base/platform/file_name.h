#pragma once

#include <QString>

namespace platform {

// The last segment of a path, split only at this system's separators: "/" everywhere, and
// also "\" on Windows. On Linux a backslash is an ordinary character of a file name.
QString fileNameOf(const QString &path);

} // namespace platform
