/*
 * Chooses the archive address, its local file name and the log tag by the system the program is
 * compiled for, not by a check at run time.
 */
#include "base/platform/ffmpeg_download.h"

namespace platform {

QString defaultFFmpegArchiveUrl()
{
#ifdef Q_OS_WIN
    return QStringLiteral("https://github.com/BtbN/FFmpeg-Builds/releases/download/latest/"
                          "ffmpeg-master-latest-win64-gpl.zip");
#else
    return QStringLiteral("https://github.com/BtbN/FFmpeg-Builds/releases/download/latest/"
                          "ffmpeg-master-latest-linux64-gpl.tar.xz");
#endif
}

// Outside Windows the test is case-sensitive and looks at the end of the whole address, so one
// ending in ".zip?x=1" gets the tar.xz name.
QString ffmpegArchiveFileName(const QString &url)
{
#ifdef Q_OS_WIN
    Q_UNUSED(url);
    return QStringLiteral("ffmpeg_win.zip");
#else
    // The unpacker reads the format from the content; the name only keeps it recognisable.
    return url.endsWith(QLatin1String(".zip")) ? QStringLiteral("ffmpeg_linux.zip")
                                               : QStringLiteral("ffmpeg_linux.tar.xz");
#endif
}

QString platformLogTag()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("[Windows]");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("[macOS]");
#else
    return QStringLiteral("[Linux]");
#endif
}

} // namespace platform
