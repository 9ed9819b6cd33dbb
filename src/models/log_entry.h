#pragma once

#include "base/support/iso_time.h"
#include "models/enums.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

// One structured log record as kept in the box "logs".
struct LogEntry
{
    QString id;
    LocalTime timestamp;
    LogLevel level = LogLevel::info;
    LogCategory category = LogCategory::system;
    QString message;
    std::optional<QString> details;
    std::optional<QString> taskId;
    std::optional<QString> filePath;
    std::optional<nlohmann::ordered_json> metadata; // an object

    // Throws JsonTypeError when a required key is missing or of the wrong type, the
    // timestamp is not ISO 8601, or a level or category names no value.
    static LogEntry fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
};
