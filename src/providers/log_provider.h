#pragma once

#include "models/log_entry.h"

#include <QList>
#include <QObject>

class LogService;

// The log entries for a log view, newest first, kept current from the service's broadcast.
class LogProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogProvider)

public:
    explicit LogProvider(LogService &service, QObject *parent = nullptr);

    const QList<LogEntry> &logs() const { return m_logs; }
    // Reads the whole box again; a decoding failure leaves the list as it was.
    void reload();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    LogService &m_service;
    QList<LogEntry> m_logs;
    QMetaObject::Connection m_subscription;
};
