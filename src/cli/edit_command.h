#pragma once

#include <QList>

struct CliCommand;

// quorvel edit trim|merge|speed|resize|rotate|flip ...: one edit through the edit state.
// Exit code 0 only when the edit succeeded, 1 when it failed, 2 for a usage error.
QList<CliCommand> editCommands();
