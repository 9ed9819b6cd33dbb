/*
 * Converts log records to and from JSON. Reading goes through two helpers that throw on a missing
 * required value, so a caller gets either a complete entry or an exception, never a half-filled
 * one. Writing uses the same keys and the enumerators' names, which makes those names part of the
 * stored format.
 */
#include "models/log_entry.h"

#include "base/support/json_read.h"
#include "base/support/json_util.h"

namespace {

QString required(const nlohmann::ordered_json &json, const char *key)
{
    const auto value = jsonread::text(json, key);
    if (!value)
        throw JsonTypeError(std::string("\"") + key + "\" is required");
    return *value;
}

// Looks the text up among the names of E. An unknown name throws instead of falling back to a
// default, so renaming an enumerator makes older records unreadable.
template<class E>
E requiredEnum(const nlohmann::ordered_json &json, const char *key)
{
    const QString name = required(json, key);
    const auto value = enumFromName<E>(name);
    if (!value)
        throw JsonTypeError(std::string("\"") + key + "\" names no value: " + name.toStdString());
    return *value;
}

} // namespace

LogEntry LogEntry::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        throw JsonTypeError("a log entry must be an object");
    LogEntry entry;
    entry.id = required(json, "id");
    const QString timestamp = required(json, "timestamp");
    const auto parsed = parseIso8601(timestamp);
    if (!parsed)
        throw JsonTypeError("\"timestamp\" is not an ISO 8601 time: " + timestamp.toStdString());
    entry.timestamp = *parsed;
    entry.level = requiredEnum<LogLevel>(json, "level");
    entry.category = requiredEnum<LogCategory>(json, "category");
    entry.message = required(json, "message");
    entry.details = jsonread::text(json, "details");
    entry.taskId = jsonread::text(json, "taskId");
    entry.filePath = jsonread::text(json, "filePath");
    // Without a metadata object the field stays unset, which toJson writes as null.
    if (const auto *metadata = jsonread::object(json, "metadata"))
        entry.metadata = *metadata;
    return entry;
}

nlohmann::ordered_json LogEntry::toJson() const
{
    nlohmann::ordered_json json;
    // The leading :: is needed because the member toJson hides the free functions of that name.
    json["id"] = ::toJson(id);
    json["timestamp"] = ::toJson(formatIso8601Local(timestamp));
    json["level"] = ::toJson(enumName(level));
    json["category"] = ::toJson(enumName(category));
    json["message"] = ::toJson(message);
    json["details"] = jsonOrNull(details);
    json["taskId"] = jsonOrNull(taskId);
    json["filePath"] = jsonOrNull(filePath);
    json["metadata"] = metadata ? *metadata : nlohmann::ordered_json(nullptr);
    return json;
}

QString LogEntry::toString() const
{
    // A single arg call fills all three places at once, so a "%1" inside the message is left
    // alone.
    return QStringLiteral("LogEntry(id: %1, level: %2, message: %3)").arg(id, enumText(level), message);
}
