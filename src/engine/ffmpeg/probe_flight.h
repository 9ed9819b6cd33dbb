#pragma once

#include "models/media_info.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <optional>

// One probe under way, which later askers about the same file (as it is now, with the same
// FFprobe) join instead of starting FFprobe again: the edit page reads the files of a merge
// while the merge itself reads them, the conversion asks about files the list still probes.
// It ends with an answer, a failure that every joiner shares, or neither (the one who asked
// first withdrew), after which a joiner probes by itself.
class ProbeFlight final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProbeFlight)

public:
    ProbeFlight() = default;

    bool hasEnded() const { return m_ended; }
    const std::optional<MediaInfo> &answer() const { return m_answer; }
    const std::exception_ptr &failure() const { return m_failure; }

    void setAnswer(MediaInfo info) { m_answer = std::move(info); }
    void setFailure(std::exception_ptr failure) { m_failure = std::move(failure); }
    // Tells the joiners from the event loop, not from inside the prober's own steps.
    void end();
    // Completes once the flight has ended; keep the flight alive while awaiting.
    QCoro::Task<> wait();

Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
    std::optional<MediaInfo> m_answer;
    std::exception_ptr m_failure;
};
