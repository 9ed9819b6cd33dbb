/*
 * Turns text and optional values into JSON, with an empty optional written as null.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

// Writing helpers for the application's own JSON forms.
inline nlohmann::ordered_json toJson(const QString &text)
{
    return text.toStdString();
}

template<class T>
nlohmann::ordered_json jsonOrNull(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    // QString is picked out first because nlohmann cannot convert it; then a type's own toJson is
    // preferred over plain conversion.
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else if constexpr (requires { value->toJson(); })
        return value->toJson();
    else
        return *value;
}
