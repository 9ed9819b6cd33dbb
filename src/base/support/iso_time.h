#pragma once

#include <QString>

#include <chrono>

using LocalTime = std::chrono::system_clock::time_point;

// Local time as 2024-05-01T14:03:07.250, with three more digits of microseconds only when
// they are not zero, and no time-zone designator.
QString formatIso8601Local(LocalTime time);

LocalTime localNow();

#include <optional>

// Reads ISO 8601 date-times such as 2024-05-01T14:03:07.250 or 2024-05-01 14:03:07.250123Z
// (local time unless a zone is given); nothing when the text is not one.
std::optional<LocalTime> parseIso8601(const QString &text);
