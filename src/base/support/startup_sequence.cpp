/*
 * Awaits the queued steps one at a time in the order they were added, logs those that throw, and
 * then emits finished.
 */
#include "base/support/startup_sequence.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"

#include <QPointer>

StartupSequence::StartupSequence(QObject *parent)
    : QObject(parent)
{
}

void StartupSequence::addStep(QString failurePrefix, Step step)
{
    m_steps.push_back({std::move(failurePrefix), std::move(step)});
}

QCoro::Task<> StartupSequence::run()
{
    QPointer guard(this);
    // Iterates over a copy, so a step that adds steps, or destroys this object, leaves the loop's
    // entries intact.
    const std::vector<Entry> steps = m_steps;
    for (const Entry &entry : steps) {
        QString failure;
        try {
            co_await entry.step();
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // The steps use services of the owner; stop if it went away meanwhile.
        if (!guard)
            co_return;
        if (!failure.isNull())
            debugLog(entry.failurePrefix + failure);
    }
    Q_EMIT finished();
}
