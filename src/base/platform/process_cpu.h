#pragma once

#include <chrono>
#include <optional>

#include <QtGlobal>

// CPU time (user + system) this process itself has used, not counting its children; for
// benchmarks that check the program stays out of the tools' way.
std::optional<std::chrono::microseconds> ownCpuTime();

// The memory this process keeps resident now, in bytes; nothing where it cannot be read.
std::optional<qint64> residentMemory();
