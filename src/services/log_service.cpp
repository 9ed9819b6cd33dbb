/*
 * Keeps the stored logs bounded and serves them newest first. initialize() opens the box and
 * prunes it once; until then reads give empty lists. Reads and pruning alike decode the whole box
 * through decodeAll() and rely on its order.
 */
#include "services/log_service.h"

#include "base/support/box_store.h"
#include "base/support/debug_log.h"
#include "base/support/json_read.h"

#include <algorithm>

LogService::LogService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> LogService::initialize()
{
    if (m_box)
        co_return;
    m_box = &BoxStore::instance().openBox(QStringLiteral("logs"));
    cleanupOldLogs();
}

QList<std::pair<QString, LogEntry>> LogService::decodeAll() const
{
    QList<std::pair<QString, LogEntry>> decoded;
    if (!m_box)
        return decoded;
    for (const auto &[key, value] : m_box->entries())
        decoded.append({key, LogEntry::fromJson(jsonread::parse(value.toStdString()))});
    std::sort(decoded.begin(), decoded.end(),
              [](const auto &a, const auto &b) { return a.second.timestamp > b.second.timestamp; });
    return decoded;
}

QList<LogEntry> LogService::getAllLogs() const
{
    QList<LogEntry> logs;
    for (auto &[key, entry] : decodeAll())
        logs.append(std::move(entry));
    return logs;
}

QList<LogEntry> LogService::getLogs(LocalTime before) const
{
    QList<LogEntry> logs = getAllLogs();
    // Strictly earlier: an entry stamped exactly `before` is left out.
    logs.removeIf([before](const LogEntry &entry) { return !(entry.timestamp < before); });
    return logs;
}

void LogService::cleanupOldLogs()
{
    if (!m_box)
        return;
    // 2,592,000,000,000 microseconds are 2,592,000 seconds, or 30 days.
    const LocalTime cutoff = localNow() - std::chrono::microseconds(2'592'000'000'000LL);
    QList<std::pair<QString, LogEntry>> entries = decodeAll();
    QStringList expired;
    for (const auto &[key, entry] : entries) {
        if (entry.timestamp < cutoff)
            expired << key;
    }
    // One transaction for the lot: thousands of single commits would take seconds.
    if (!expired.isEmpty())
        m_box->removeAll(expired);
    const qsizetype remaining = entries.size() - expired.size();
    // With 12,000 entries of which 1,000 expired, 11,000 remain, so the newest 5,000 stay and
    // 6,000 go; at exactly 10,000 remaining nothing more is removed.
    if (remaining > kPruneAbove) {
        QStringList surplus;
        // Entries run newest first, so counting the unexpired ones leaves the oldest of them as
        // surplus.
        qsizetype kept = 0;
        for (const auto &[key, entry] : entries) {
            if (entry.timestamp < cutoff)
                continue;
            if (++kept > kKeepNewest)
                surplus << key;
        }
        m_box->removeAll(surplus);
    }
    debugLog(QStringLiteral("[LogService] pruned %1 old entries; %2 kept").arg(expired.size()).arg(m_box->size()));
}
