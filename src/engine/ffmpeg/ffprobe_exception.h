#pragma once

#include "base/support/quorvel_exception.h"

// A probe failed. The text form puts the details, when present, on a second line.
class FFprobeException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("FFprobeException"); }
    QString toString() const override;
};
