#pragma once

#include <cstdio>

// Whether a stream is an interactive terminal (live progress lines are drawn only there).
bool isTerminal(std::FILE *stream);
// The terminal's width in columns, or 0 when the stream is no terminal or does not say.
int terminalColumns(std::FILE *stream);
