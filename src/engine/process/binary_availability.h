#pragma once

#include <QString>

#include <optional>

// Where each external tool was found; an absent path means "not found".
struct BinaryAvailability
{
    std::optional<QString> ffmpeg;
    std::optional<QString> ffprobe;
    std::optional<QString> ytDlp;

    QString toString() const;
    bool operator==(const BinaryAvailability &) const = default;
};
