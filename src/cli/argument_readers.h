#pragma once

#include "models/enums.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Readers for the values the commands take. Each gives nothing when the text does not read,
// and the command reports the option with what it expected.
namespace cliargs {

// "5000000", "5M", "128k", "2.5M": bits per second, more than 0 and at most 10^12.
std::optional<qint64> bitrate(const QString &text);
// "1280x720" (also "X"): each side from 2 to 99999.
std::optional<std::pair<int, int>> frameSize(const QString &text);
// "HH:MM:SS(.fraction)", "MM:SS(.fraction)" or plain seconds, up to microseconds.
std::optional<std::chrono::microseconds> time(const QString &text);
// A whole number within [low, high].
std::optional<int> integerIn(const QString &text, int low, int high);
// A finite decimal within [low, high].
std::optional<double> decimalIn(const QString &text, double low, double high);

// The value of an enumeration by its name, among the values offered (all unless given);
// `error` says which names there are.
template<class E>
std::optional<E> enumValue(const QString &option, const QString &text, QString &error, QList<E> offered = {})
{
    if (offered.isEmpty()) {
        for (E candidate : enumValues<E>())
            offered << candidate;
    }
    // Names are written as the program spells them ("mp3Extract"), but a person types
    // "mp3extract" or "MP3EXTRACT" as well.
    for (E candidate : offered) {
        if (enumName(candidate).compare(text, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    QStringList names;
    for (E candidate : offered)
        names << enumName(candidate);
    // A name the program knows but this system cannot have (--hw videotoolbox on Linux).
    bool elsewhere = false;
    for (E candidate : enumValues<E>())
        elsewhere = elsewhere || enumName(candidate).compare(text, Qt::CaseInsensitive) == 0;
    error = QStringLiteral("--%1: %2 '%3' (one of: %4)")
                .arg(option,
                     elsewhere ? QStringLiteral("not available on this system") : QStringLiteral("unknown value"), text,
                     names.join(QLatin1Char(' ')));
    return std::nullopt;
}

} // namespace cliargs
