#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// Suspends for at least the given time. QCoro's sleepFor uses a coarse timer that may wake
// up to 5% early; grace periods and limits that a tool is promised must not be cut short.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration);
