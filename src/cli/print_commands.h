#pragma once

class CommandInvocation;
struct ConvertOptions;

// quorvel convert --print-commands [--json]: prints the FFmpeg command of each file's
// conversion instead of running it. Exit code 0 when every file got its command, 1 otherwise.
int printConvertCommands(CommandInvocation &invocation, const ConvertOptions &options);
