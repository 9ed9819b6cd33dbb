#pragma once

#include <cstdio>

// Whether a stream is an interactive terminal (live progress lines are drawn only there).
bool isTerminal(std::FILE *stream);
