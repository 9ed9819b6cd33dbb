#pragma once

#include "engine/process/line_splitter.h"
#include "engine/process/process_types.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <memory>

class ProcessLineStream;

// One process started for a line stream: reads both outputs as they arrive, cuts them into
// lines, delivers them to the stream (if anyone still listens) and records the outcome in
// the shared table entry. It lives until the process has exited, even when the runner has
// already dropped the entry, and deletes itself then.
class StreamedRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamedRun)

public:
    StreamedRun(QObject *parent, ProcessLineStream *stream, QString taskId);
    ~StreamedRun() override;

    QProcess &process() { return m_process; }
    void setEntry(std::shared_ptr<RunningProcess> entry) { m_entry = std::move(entry); }

private:
    void readChannel(LineType type);
    void deliver(LineType type, const LineSplitter::Line &line);
    void reportError(LineType type, const QString &message);
    void onFinished();
    void onError(QProcess::ProcessError error);

    QProcess m_process;
    QPointer<ProcessLineStream> m_stream;
    QString m_taskId;
    std::shared_ptr<RunningProcess> m_entry;
    LineSplitter m_stdoutLines;
    LineSplitter m_stderrLines;
    int m_stdoutCount = 0;
    int m_stderrCount = 0;
    bool m_ended = false;
};
