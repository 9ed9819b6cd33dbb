/*
 * Reads JSON in two steps: parse checks the nesting and builds the document, then the accessors
 * pick values out of it by key. They all go through find, which makes a missing key, a null and a
 * parent that is not an object look the same. The FromText readers fall back to 0 on a bad value,
 * while integer, number, text, object and list throw through typeError.
 */
#include "base/support/json_read.h"

#include <cmath>

namespace jsonread {

namespace {
// The 64th open level passes and the 65th throws. An unmatched closing bracket can take the count
// below zero, but Json::parse rejects such text at that bracket.
void checkDepth(std::string_view text)
{
    // One pass over the text counting open brackets outside strings; nothing is allocated.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and
            // brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                throw JsonTypeError("the JSON document is nested more than " + std::to_string(kMaxDepth)
                                    + " levels deep");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}
} // namespace

Json parse(std::string_view text)
{
    checkDepth(text);
    return Json::parse(text);
}

Json parse(std::string_view text, const Json::parser_callback_t &callback)
{
    checkDepth(text);
    return Json::parse(text, callback);
}

namespace {
[[noreturn]] void typeError(const char *key, const char *expected, const Json &value)
{
    throw JsonTypeError(std::string("\"") + key + "\" must be " + expected + ", not " + value.type_name());
}
} // namespace

// The pointer leads into the caller's document, so it is valid only while that document lives
// unchanged.
const Json *find(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString textForm(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // The number 12 gives "12" and true gives "true", so the parsers below treat a number and its
    // quoted form alike.
    return QString::fromStdString(value.dump());
}

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> parseDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "inf" and "nan" read as numbers to Qt but mean nothing as a duration or a rate.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Both 128000 and "128000" give 128000; 12.5 is no integer text and gives 0, so a result of 0 does
// not tell a real zero from a missing or unreadable value.
qint64 integerFromText(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    return value ? parseInteger(textForm(*value)).value_or(0) : 0;
}

double decimalFromText(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    return value ? parseDecimal(textForm(*value)).value_or(0.0) : 0.0;
}

std::optional<qint64> integer(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    // Goes by the stored JSON type, not the value: 25 passes, but 25.0 is a floating-point number
    // and throws.
    if (!value->is_number_integer())
        typeError(key, "an integer", *value);
    return value->get<qint64>();
}

std::optional<double> number(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    // Integers count as well, so 25 comes back as 25.0.
    if (!value->is_number())
        typeError(key, "a number", *value);
    return value->get<double>();
}

std::optional<QString> text(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        typeError(key, "text", *value);
    return QString::fromStdString(value->get_ref<const std::string &>());
}

const Json *object(const Json &parent, const char *key)
{
    const Json *value = find(parent, key);
    // A missing key returns nullptr without throwing; callers must test for it before using the
    // result.
    if (value && !value->is_object())
        typeError(key, "an object", *value);
    return value;
}

const Json *list(const Json &parent, const char *key)
{
    const Json *value = find(parent, key);
    if (value && !value->is_array())
        typeError(key, "a list", *value);
    return value;
}

std::chrono::microseconds secondsToMicros(double seconds)
{
    const double micros = seconds * 1'000'000.0;
    // llround has no defined result outside the 64-bit range, which ends near 9.22e18; the bound
    // stays below that, and larger values give zero.
    if (!std::isfinite(micros) || std::fabs(micros) > 9.0e18)
        return std::chrono::microseconds{0};
    return std::chrono::microseconds{std::llround(micros)};
}

} // namespace jsonread
