/*
 * Runs a producer coroutine from the event loop and turns its return or throw into the closing
 * signals.
 */
#include "engine/ffmpeg/convert_run.h"

#include <QTimer>

ConvertRun::ConvertRun(Body body, QObject *parent)
    : QObject(parent)
    , m_body(std::move(body))
{
}

void ConvertRun::start()
{
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, [this] { runBody(QPointer<ConvertRun>(this), m_body); });
}

// Static, with its own copy of the body, so the coroutine can outlive the stream.
QCoro::Task<> ConvertRun::runBody(QPointer<ConvertRun> self, Body body)
{
    std::exception_ptr failure;
    try {
        co_await body(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        Q_EMIT self->errorOccurred(failure);
    // A slot handling the error may have deleted the stream.
    if (self)
        self->end();
}

void ConvertRun::end()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished();
}
