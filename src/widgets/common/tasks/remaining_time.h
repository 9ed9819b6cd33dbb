#pragma once

#include <QString>

#include <chrono>

// A task's remaining time as the batch list shows it, from whole units: "1h 5m" from an hour
// on, "2m 3s" from a minute on, else "45s".
QString formatRemainingTime(std::chrono::microseconds remaining);
