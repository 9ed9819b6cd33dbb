#pragma once

#include <QString>

#include <chrono>

// The units a remaining time is written in: the conversion list spells them out in Korean,
// the batch list keeps them short.
enum class TimeUnits { words, letters };

// A task's remaining time from whole units: "1시간 5분" / "1h 5m" from an hour on, "2분 3초" /
// "2m 3s" from a minute on, else "45초" / "45s".
QString formatRemainingTime(std::chrono::microseconds remaining, TimeUnits units);
