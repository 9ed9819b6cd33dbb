#pragma once

#include <QList>

struct CliCommand;

// quorvel plugins list | install ID | update ID | remove ID: the plugin list with what is
// installed, and the plugin operations with their progress. Each initialises the plugin
// manager itself and waits for the catalogue (or the built-in list) before acting. Exit code
// 0 on success, 1 with the failure's text on standard error, 2 for a usage error.
QList<CliCommand> pluginsCommands();
