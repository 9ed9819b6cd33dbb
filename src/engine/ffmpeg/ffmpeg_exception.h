#pragma once

#include "base/support/quorvel_exception.h"
#include "models/enums.h"

#include <optional>

// A failure of the FFmpeg layer. The code tells callers the cases they react to (no FFmpeg,
// no input file); the text form puts the details, when present, on a second line.
class FFmpegException final : public QuorvelException
{
public:
    explicit FFmpegException(QString message, std::optional<FFmpegErrorCode> code = std::nullopt,
                             std::optional<QString> details = std::nullopt);

    const std::optional<FFmpegErrorCode> &code() const { return m_code; }

    // No FFmpeg could be found or run.
    static FFmpegException notFound();

    QString className() const override { return QStringLiteral("FFmpegException"); }
    QString toString() const override;

private:
    std::optional<FFmpegErrorCode> m_code;
};
