#pragma once

#include <QStringList>

class AppContext;
class QTextStream;

// quorvel edit trim|merge|speed|resize|rotate|flip ...: one edit through the edit state.
// Exit code 0 only when the edit succeeded, 1 when it failed, 2 for a usage error.
int runEditCommand(AppContext &context, const QStringList &args, QTextStream &out, QTextStream &err);

extern const char *const kEditUsage;
