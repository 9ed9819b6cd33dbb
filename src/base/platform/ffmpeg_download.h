#pragma once

#include <QString>

// The platform's ready-made FFmpeg build: where it is published and what the installer calls
// the downloaded archive and the unpacking folder inside the tools folder.
namespace platform {
QString defaultFFmpegArchiveUrl();
QString ffmpegArchiveFileName(const QString &url);
QString platformLogTag(); // "[Windows]", "[Linux]", "[macOS]"
} // namespace platform
