#pragma once

#include "models/convert_task.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

// The event stream of one conversion, for one listener. Nothing runs until the listener has
// connected and calls start(); events then arrive from the event loop, never from inside
// start(). The stream ends with `finished`, after at most one `errorOccurred`. Deleting the
// stream tells the producer that the listener has gone away.
class ConvertRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertRun)

public:
    // The producer: runs with a guarded pointer to the stream, delivers through it, and may
    // throw; a throw becomes the stream's error.
    using Body = std::function<QCoro::Task<>(QPointer<ConvertRun>)>;

    explicit ConvertRun(Body body, QObject *parent = nullptr);

    void start();
    bool isFinished() const { return m_finished; }

    void deliver(const ConvertProgress &progress) { Q_EMIT progressed(progress); }

Q_SIGNALS:
    void progressed(const ConvertProgress &progress);
    // The rethrowable failure (an FFmpegException, say) that ends the stream.
    void errorOccurred(std::exception_ptr error);
    void finished();

private:
    static QCoro::Task<> runBody(QPointer<ConvertRun> self, Body body);
    void end();

    Body m_body;
    bool m_started = false;
    bool m_finished = false;
};
