#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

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

// How deep documents from outside may nest. Real catalogues and FFprobe output stay below 10;
// the parser recurses per level, so a hostile document of nested "[" would overflow the stack.
constexpr int kMaxDepth = 64;

// Parses a document written by another program. Throws nlohmann's parse_error for malformed
// text and JsonTypeError for a document nested deeper than kMaxDepth, before parsing it.
Json parse(std::string_view text);
// The same, handing each value to `callback` as it is read (nlohmann's parser callback: a
// value for which it returns false is left out of the document). Lets a reader take the
// entries of a long list one by one instead of holding the whole document at once.
Json parse(std::string_view text, const Json::parser_callback_t &callback);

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
