#pragma once

#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/convert_run.h"
#include "models/enums.h"

#include <QCoro/QCoroSignal>

#include <chrono>
#include <vector>

// Records the events of a conversion stream, starts it and waits for its end.
class ConvertRunRecorder final
{
public:
    explicit ConvertRunRecorder(ConvertRun &run)
        : m_run(run)
    {
        QObject::connect(&run, &ConvertRun::progressed,
                         [this](const ConvertProgress &progress) { m_events.push_back(progress); });
        QObject::connect(&run, &ConvertRun::errorOccurred, [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &failure) {
                m_error = exceptionText(failure);
            }
        });
    }

    bool runToEnd(std::chrono::milliseconds limit = std::chrono::seconds{120})
    {
        m_run.start(); // does nothing for a run started already
        if (m_run.isFinished())
            return true;
        return waitForTask(qCoro(&m_run, &ConvertRun::finished, limit)).has_value();
    }

    const std::vector<ConvertProgress> &events() const { return m_events; }
    const QString &error() const { return m_error; }

    // The states of the events in order, as value names ("running", "completed", …).
    QStringList states() const
    {
        QStringList names;
        for (const auto &event : m_events)
            names << enumName(event.state);
        return names;
    }
    int count(TaskStatus state) const
    {
        int n = 0;
        for (const auto &event : m_events)
            n += event.state == state;
        return n;
    }

private:
    ConvertRun &m_run;
    std::vector<ConvertProgress> m_events;
    QString m_error;
};
