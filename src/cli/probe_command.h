#pragma once

#include <QStringList>

class AppContext;
class QTextStream;

// quorvel probe [--json] FILE...: prints each file's media information. Exit code 0 when
// every file probed, 1 otherwise, 2 for a usage error.
int runProbeCommand(AppContext &context, const QStringList &args, QTextStream &out, QTextStream &err);
