/*
 * Carries an FFmpeg failure as an exception: message and details go to the base class, the code
 * stays here, and the text form appends any details.
 */
#include "engine/ffmpeg/ffmpeg_exception.h"

FFmpegException::FFmpegException(QString message, std::optional<FFmpegErrorCode> code, std::optional<QString> details)
    : QuorvelException(std::move(message), std::move(details))
    , m_code(code)
{
}

QString FFmpegException::toString() const
{
    QString text = QuorvelException::toString();
    if (details())
        text += QLatin1Char('\n') + *details();
    return text;
}

FFmpegException FFmpegException::notFound()
{
    return FFmpegException(QStringLiteral("FFmpeg not found"), FFmpegErrorCode::binaryNotFound);
}
