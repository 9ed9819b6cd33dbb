#pragma once

#include <QStringList>

class QTextStream;

// quorvel plugins list | install ID | update ID | remove ID: the plugin list with what is
// installed, and the plugin operations with their progress. Initialises the plugin manager
// itself and waits for the catalogue (or the built-in list) before acting. Exit code 0 on
// success, 1 with the failure's text on standard error, 2 for a usage error.
int runPluginsCommand(const QStringList &args, QTextStream &out, QTextStream &err);

extern const char *const kPluginsUsage;
