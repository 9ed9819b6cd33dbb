#pragma once

#include "models/log_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class Box;

// The persistent log box: opened and pruned once at start-up, read newest first.
class LogService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogService)

public:
    static constexpr int kPruneAbove = 10'000;
    static constexpr int kKeepNewest = 5'000;

    explicit LogService(QObject *parent = nullptr);

    // Opens the box "logs" in the process-wide box store and prunes it; once only.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_box != nullptr; }

    // Throw the decoding error of the first entry that does not decode.
    QList<LogEntry> getAllLogs() const;
    QList<LogEntry> getLogs(LocalTime before) const;

Q_SIGNALS:
    // Broadcast of new entries.
    void logAdded(const LogEntry &entry);

private:
    // Stored key and decoded entry, newest first.
    QList<std::pair<QString, LogEntry>> decodeAll() const;
    void cleanupOldLogs();

    Box *m_box = nullptr;
};
