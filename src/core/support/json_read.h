#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

// Reading rules for JSON written by other programs (FFprobe, catalogues). Missing keys and
// null values read as missing. Where a specific JSON type is required, any other type throws
// JsonTypeError, so a malformed document fails as a whole instead of half-reading.
class JsonTypeError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace jsonread {

using Json = nlohmann::ordered_json;

// The value at key, or nullptr when the key is missing or null.
const Json *find(const Json &object, const char *key);

// The value written as text: strings as they are, anything else as compact JSON.
QString textForm(const Json &value);

// Base-10 integer parsed from the value's text form; missing or unparsable gives 0.
qint64 integerFromText(const Json &object, const char *key);
// Decimal parsed from the value's text form; missing or unparsable gives 0.
double decimalFromText(const Json &object, const char *key);
std::optional<double> parseDecimal(const QString &text);
std::optional<qint64> parseInteger(const QString &text);

// A JSON integer, else JsonTypeError.
std::optional<qint64> integer(const Json &object, const char *key);
// A JSON number of either kind, else JsonTypeError.
std::optional<double> number(const Json &object, const char *key);
// A JSON string, else JsonTypeError.
std::optional<QString> text(const Json &object, const char *key);
// A JSON object or list, else JsonTypeError.
const Json *object(const Json &object, const char *key);
const Json *list(const Json &object, const char *key);

// Seconds as a decimal to whole microseconds, halves away from zero; not finite gives zero.
std::chrono::microseconds secondsToMicros(double seconds);

} // namespace jsonread
