#pragma once

#include "engine/process/process_types.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class ProcessManager;

// The event stream of one streamed run, for one listener. Nothing starts until the listener
// has connected its slots and calls start(); every event is then delivered from the event
// loop, never from inside start(), so a listener may start and then await `finished`.
// Dropping the stream before the end does not stop the process.
class ProcessLineStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessLineStream)

public:
    ProcessLineStream(ProcessManager *runner, QString executable, QStringList arguments, QString taskId);

    const QString &taskId() const { return m_taskId; }
    bool isFinished() const { return m_finished; }

    void start();

Q_SIGNALS:
    void lineReceived(const ProcessLine &line);
    // The process could not be started, or an output could not be read or decoded.
    void errorOccurred(const QString &message);
    // Always the last event.
    void finished();

private:
    friend class StreamedRun;
    void deliverLine(const ProcessLine &line) { Q_EMIT lineReceived(line); }
    void deliverError(const QString &message) { Q_EMIT errorOccurred(message); }
    void deliverEnd();

    QPointer<ProcessManager> m_runner;
    QString m_executable;
    QStringList m_arguments;
    QString m_taskId;
    bool m_started = false;
    bool m_finished = false;
};
