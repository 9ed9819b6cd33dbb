/*
 * Holds a copy of the service's log entries for display: reload replaces it whole, and each
 * logAdded signal puts one entry at the front.
 */
#include "providers/log_provider.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"
#include "services/log_service.h"

LogProvider::LogProvider(LogService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    m_subscription = connect(&m_service, &LogService::logAdded, this, [this](const LogEntry &entry) {
        m_logs.prepend(entry);
        Q_EMIT changed();
    });
    reload();
}

void LogProvider::reload()
{
    try {
        m_logs = m_service.getAllLogs();
    } catch (const std::exception &error) {
        debugLog(QStringLiteral("[LogProvider] cannot read the logs: ") + exceptionText(error));
    }
    Q_EMIT changed();
}

void LogProvider::dispose()
{
    // Only the updates stop; the entries read so far stay available.
    disconnect(m_subscription);
}
