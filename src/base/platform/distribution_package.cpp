/*
 * Offers the apt command when a Linux build finds /etc/debian_version at run time; the hint is
 * built from that same answer, so both are empty together.
 */
#include "base/platform/distribution_package.h"

#include <QFile>

namespace platform {

std::optional<QString> distributionFFmpegCommand()
{
#ifdef Q_OS_LINUX
    if (QFile::exists(QStringLiteral("/etc/debian_version")))
        return QStringLiteral("sudo apt install ffmpeg");
#endif
    return std::nullopt;
}

QString distributionFFmpegHint()
{
    const auto command = distributionFFmpegCommand();
    return command
        ? QStringLiteral("데비안 계열에서는 '%1'로 배포판의 FFmpeg를 설치하는 것이 배포판의 방법입니다.").arg(*command)
        : QString();
}

} // namespace platform
