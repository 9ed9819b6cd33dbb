#pragma once

#include "base/support/quorvel_exception.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

class EditServiceException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("EditServiceException"); }
};

// One edit operation and, once it has ended, its outcome: whether FFmpeg succeeded and left
// the output file, and otherwise why not, so a failed edit never looks like a finished one.
struct EditTask
{
    QString id; // a random version 4 UUID
    // The name asked for until the edit has claimed one; then the file it writes.
    QString outputPath;
    bool finished = false;
    bool succeeded = false;
    std::optional<QString> error;
    // Stopped on request (the error then reads "Cancelled"): not a failure to report.
    bool cancelled = false;
    // How far FFmpeg has come, 0 to 1; absent while the output's length is unknown.
    std::optional<double> progress;

    static EditTask create(QString outputPath);
    nlohmann::ordered_json toJson() const;
};
