#pragma once

#include <QString>

#include <chrono>

// Writes a duration as hours, two-digit minutes and seconds and six digits of microseconds,
// for example 0:10:00.000000 or -0:00:01.500000. Debug lines and error texts use this form.
QString formatDuration(std::chrono::microseconds duration);
