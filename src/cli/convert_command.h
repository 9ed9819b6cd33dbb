#pragma once

struct CliCommand;

// quorvel convert [OPTIONS] FILE...: converts each file in turn with live progress. Exit code
// 0 when every task completed, 1 otherwise, 2 for a usage error.
CliCommand convertCommand();
