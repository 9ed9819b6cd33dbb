#pragma once

#include "engine/process/binary_availability.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Where the external tools are and where the application keeps its files. A tool once found
// is remembered for the whole process (until clearToolCache); a tool not found is searched
// for again on every call, so an installation is noticed at once.
class PlatformPaths final
{
public:
    PlatformPaths() = delete;

    // Folder operations create what is missing and throw FileSystemException when they cannot.
    static QCoro::Task<QString> getAppDataDirectory();
    static QCoro::Task<QString> getToolsDirectory();
    static QCoro::Task<QString> getTempDirectory();
    // Where answers kept for speed go (probe answers, encoder trials): anything in it may be
    // deleted at any time. $XDG_CACHE_HOME/QuorvelPro on Linux, else the data folder's "cache".
    static QCoro::Task<QString> getCacheDirectory();

    // Tool searches never throw.
    static QCoro::Task<std::optional<QString>> getFFmpegPath();
    static QCoro::Task<std::optional<QString>> getFFprobePath();
    static QCoro::Task<std::optional<QString>> getYtDlpPath();
    static QCoro::Task<BinaryAvailability> checkBinaryAvailability();

    // Forgets every found tool; the installer calls this after putting new tools in place.
    static void clearToolCache();

    // The FFmpeg the user chose in the settings: used in place of the search while it is a
    // usable program (FFprobe is then looked for beside it first). Forgets found tools.
    static void setCustomFFmpegPath(std::optional<QString> path);
    static const std::optional<QString> &customFFmpegPath();
    // Why the chosen FFmpeg is not used, in words for the settings row; none when it is used
    // or none is chosen.
    static std::optional<QString> customFFmpegProblem();

private:
    static QCoro::Task<std::optional<QString>> findTool(QString tool, std::optional<QString> *cache);
    static QCoro::Task<std::optional<QString>> localSearch(QString tool);
};
