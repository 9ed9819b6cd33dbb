#pragma once

#include <QString>

#include <optional>

// The operating-system side of plugins: which platform's builds this system runs, and where
// an older release kept its plugins.
namespace platform {

// "windows", "linux" or "macos": the name catalogues use in "supported_platforms" and in the
// download path of a plugin's archive.
QString pluginPlatformName();

// LOCALAPPDATA + "Quorvel" + "plugins" when LOCALAPPDATA is set and not empty; else none.
std::optional<QString> legacyPluginDirectory();

} // namespace platform
