#pragma once

#include <chrono>
#include <optional>

// CPU time (user + system) this process itself has used, not counting its children; for
// benchmarks that check the program stays out of the tools' way.
std::optional<std::chrono::microseconds> ownCpuTime();
