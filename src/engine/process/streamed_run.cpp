#include "engine/process/streamed_run.h"

#include "base/platform/child_process.h"
#include "base/platform/process_exit.h"
#include "base/support/debug_log.h"
#include "engine/process/process_line_stream.h"

namespace {
const QString kStreamTrace = QStringLiteral("[ProcessManager.runWithStream] ");
}

StreamedRun::StreamedRun(QObject *parent, ProcessLineStream *stream, QString taskId)
    : QObject(parent)
    , m_stream(stream)
    , m_taskId(std::move(taskId))
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    prepareChildProcess(m_process);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readChannel(LineType::Stdout); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readChannel(LineType::Stderr); });
    connect(&m_process, &QProcess::finished, this, &StreamedRun::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &StreamedRun::onError);
}

StreamedRun::~StreamedRun()
{
    // Only reached with a live process when the runner itself is destroyed: end the child
    // and reap it so nothing outlives the program.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        killProcessTree(m_process);
        m_process.waitForFinished(2000);
    }
    // Whoever awaits the end of the stream must still get it, or its coroutine never resumes.
    if (!m_ended) {
        m_ended = true;
        if (m_entry)
            m_entry->_complete(processExitCode(m_process));
        if (m_stream) {
            m_stream->deliverError(QStringLiteral("Process runner destroyed"));
            m_stream->deliverEnd();
        }
    }
}

void StreamedRun::readChannel(LineType type)
{
    const bool isStdout = type == LineType::Stdout;
    const QByteArray chunk = isStdout ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    for (const auto &line : (isStdout ? m_stdoutLines : m_stderrLines).feed(chunk))
        deliver(type, line);
}

void StreamedRun::deliver(LineType type, const LineSplitter::Line &line)
{
    if (line.malformed)
        reportError(type, QStringLiteral("Invalid UTF-8 in output line: %1").arg(line.text));
    ++(type == LineType::Stdout ? m_stdoutCount : m_stderrCount);
    if (m_stream)
        m_stream->deliverLine(ProcessLine{type, line.text});
}

void StreamedRun::reportError(LineType type, const QString &message)
{
    debugLog(kStreamTrace + enumName(type) + QStringLiteral(" error: ") + message);
    if (m_stream)
        m_stream->deliverError(message);
}

void StreamedRun::onFinished()
{
    if (m_ended)
        return;
    m_ended = true;
    // Whatever is still buffered belongs before the end of the stream: FFmpeg's final
    // progress block is usually in the last chunk.
    readChannel(LineType::Stdout);
    readChannel(LineType::Stderr);
    if (auto last = m_stdoutLines.finish())
        deliver(LineType::Stdout, *last);
    if (auto last = m_stderrLines.finish())
        deliver(LineType::Stderr, *last);

    const int exitCode = processExitCode(m_process);
    debugLog(kStreamTrace
             + QStringLiteral("taskId=%1 exited with code %2 (stdout lines: %3, stderr lines: %4)")
                   .arg(m_taskId)
                   .arg(exitCode)
                   .arg(m_stdoutCount)
                   .arg(m_stderrCount));
    if (m_entry)
        m_entry->_complete(exitCode);
    if (m_stream)
        m_stream->deliverEnd();
    deleteLater();
}

void StreamedRun::onError(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        if (m_ended)
            return;
        m_ended = true;
        debugLog(kStreamTrace + QStringLiteral("taskId=%1 failed to start: %2").arg(m_taskId, m_process.errorString()));
        // Qt reports some start failures from inside start() itself; the listener hears of
        // them from the event loop, after it has begun to wait.
        QMetaObject::invokeMethod(
            this,
            [this, message = QStringLiteral("Failed to start process: ") + m_process.errorString()] {
                if (m_stream) {
                    m_stream->deliverError(message);
                    m_stream->deliverEnd();
                }
                deleteLater();
            },
            Qt::QueuedConnection);
        return;
    case QProcess::ReadError:
        reportError(LineType::Stdout, m_process.errorString());
        return;
    default:
        // Crashes and time-outs of waits end in `finished`; write errors cannot happen
        // because standard input is never written.
        return;
    }
}
