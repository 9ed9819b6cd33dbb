#pragma once

#include <QDBusMessage>
#include <QString>

#include <functional>

// Sends a call on the session bus without the window ever waiting: reaching the bus waits for
// it to answer (a hung desktop session never does), so the connection and the call, limited
// to `timeoutMs`, happen on a thread of their own. When the bus cannot be reached or the call
// fails, `onFailure` runs on the application's thread with the reason.
void callSessionBusAside(QDBusMessage call, int timeoutMs, std::function<void(const QString &)> onFailure);
