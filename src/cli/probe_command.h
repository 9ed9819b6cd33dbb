#pragma once

struct CliCommand;

// quorvel probe [--json] FILE...: prints each file's media information. Exit code 0 when
// every file probed, 1 otherwise, 2 for a usage error.
CliCommand probeCommand();
