#pragma once

#include "base/support/quorvel_exception.h"

// A tool installation failed; the message is shown to the user as it is.
class InstallerException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("Exception"); }
};
