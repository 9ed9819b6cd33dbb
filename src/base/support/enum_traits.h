#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

// The machinery behind every fixed vocabulary of the program. Each value has an index (its
// position, which the preference store keeps, so orders must never change), a value name
// (written in JSON and debug lines) and a text form "EnumName.value". An enumeration joins by
// declaring its names once with QUORVEL_ENUM_TRAITS, at global scope.

template<class E>
struct EnumTraits;

#define QUORVEL_ENUM_TRAITS(Enum, ...)                                                                                 \
    template<>                                                                                                         \
    struct EnumTraits<Enum>                                                                                            \
    {                                                                                                                  \
        static constexpr std::string_view typeName = #Enum;                                                            \
        static constexpr std::array<std::string_view, std::initializer_list<const char *>{__VA_ARGS__}.size()> names{  \
            __VA_ARGS__};                                                                                              \
    };

template<class E>
constexpr std::size_t enumCount()
{
    return EnumTraits<E>::names.size();
}

template<class E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// Every value, in index order.
template<class E>
constexpr std::array<E, enumCount<E>()> enumValues()
{
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

template<class E>
QString enumName(E value)
{
    const auto name = EnumTraits<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "VideoCodec.h264"
template<class E>
QString enumText(E value)
{
    const auto type = EnumTraits<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template<class E>
std::optional<E> enumFromName(QStringView name)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template<class E>
std::optional<E> enumFromIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}
