#pragma once

#include "base/support/wait_for_task.h"
#include "engine/process/process_line_stream.h"

#include <QCoro/QCoroSignal>
#include <QStringList>

#include <chrono>

// Records every event of a line stream as text ("[LineType.stdout] a", "error: …", "end"),
// starts it and waits for its end.
class StreamRecorder final
{
public:
    explicit StreamRecorder(ProcessLineStream &stream)
        : m_stream(stream)
    {
        QObject::connect(&stream, &ProcessLineStream::lineReceived,
                         [this](const ProcessLine &line) { m_events << line.toString(); });
        QObject::connect(&stream, &ProcessLineStream::errorOccurred,
                         [this](const QString &message) { m_events << QStringLiteral("error: ") + message; });
        QObject::connect(&stream, &ProcessLineStream::finished, [this] { m_events << QStringLiteral("end"); });
    }

    // Starts the stream (once) and waits for its end; false if it did not end in time.
    bool runToEnd(std::chrono::milliseconds limit = std::chrono::seconds{20})
    {
        m_stream.start();
        if (m_stream.isFinished())
            return true;
        return waitForTask(qCoro(&m_stream, &ProcessLineStream::finished, limit)).has_value();
    }

    const QStringList &events() const { return m_events; }
    QStringList lines() const
    {
        QStringList result;
        for (const QString &event : m_events) {
            if (event.startsWith(QLatin1Char('[')))
                result << event;
        }
        return result;
    }

private:
    ProcessLineStream &m_stream;
    QStringList m_events;
};
