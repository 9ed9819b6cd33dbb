/*
 * Runs curl as a child process and writes the body it sends to standard output into the
 * destination, while the response headers go to a side file that is read for the size and the
 * status. During the wait in run(), handlers for output, messages and a one-second timer share the
 * counters and one refusal reason; they never throw, but record the reason and kill the child.
 * That ends the wait, and the code after it decides the outcome: the file stays on success,
 * otherwise it is removed and an Error is thrown.
 */
#include "base/platform/curl_download.h"

#include "base/platform/child_process.h"
#include "base/support/byte_size.h"

#include <QCoro/QCoroProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The size of the final response, from the headers curl dumps (redirects write a block each).
qint64 contentLength(const QString &headersPath)
{
    QFile file(headersPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Multiline makes ^ and $ match at each header line; the \s* before $ takes up the carriage
    // return that ends it.
    static const QRegularExpression pattern(QStringLiteral("^content-length:\\s*(\\d+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::MultilineOption);
    // -1 means unknown. Each match overwrites the one before, so a redirect declaring 0 followed
    // by a response declaring 5000 gives 5000.
    qint64 length = -1;
    const QString text = QString::fromLatin1(file.readAll());
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext())
        length = matches.next().captured(1).toLongLong();
    return length;
}

// The status of the final response ("HTTP/1.1 404 Not Found" → 404), 0 when none was read.
int finalStatus(const QString &headersPath)
{
    QFile file(headersPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The version part also matches "HTTP/2 200", which has neither a minor version nor a reason
    // phrase.
    static const QRegularExpression pattern(QStringLiteral("^HTTP/[\\d.]+\\s+(\\d{3})"),
                                            QRegularExpression::MultilineOption);
    int status = 0;
    auto matches = pattern.globalMatch(QString::fromLatin1(file.readAll()));
    while (matches.hasNext())
        status = matches.next().captured(1).toInt();
    return status;
}

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Seconds below 90, minutes below 90 minutes, then hours, with one decimal until 10 hours: 80
// gives 80초, 600 gives 10분, 5400 gives 1.5시간.
QString spokenDuration(double seconds)
{
    if (seconds < 90)
        return QStringLiteral("%1초").arg(qRound(seconds));
    if (seconds < 90 * 60)
        return QStringLiteral("%1분").arg(qRound(seconds / 60));
    return QStringLiteral("%1시간").arg(QString::number(seconds / 3600, 'f', seconds < 10 * 3600 ? 1 : 0));
}

// Why a download that is too slow to finish in time is given up, or nothing while it may.
std::optional<QString> tooSlow(const DownloadLimits &limits, double elapsedSeconds, qint64 received, qint64 size)
{
    if (!limits.finishWithin)
        return std::nullopt;
    const double bound = static_cast<double>(limits.finishWithin->count());
    const QString soFar = QStringLiteral("%1초 동안 %2 받음").arg(qRound(elapsedSeconds)).arg(byteSizeText(received));
    if (elapsedSeconds >= bound)
        return QStringLiteral("서버가 너무 느려 다운로드를 멈췄습니다: %1, %2 안에 끝나지 않았습니다.")
            .arg(soFar, spokenDuration(bound));
    // Silence is the stall limit's to judge (curl ends a stalled transfer after the stall
    // time); the pace is judged only once that has had its say.
    if (size <= 0 || received <= 0 || elapsedSeconds < 2.0 * static_cast<double>(limits.lowSpeedTime.count()))
        return std::nullopt;
    // The average since the start, not the current speed, so a short dip late in a fast download
    // does not end it.
    const double rate = static_cast<double>(received) / elapsedSeconds;
    // The time for the whole body, counted from the start. With a bound of 600 s, 60 MB received
    // in 60 s is 1 MB/s; a 900 MB body then needs 900 s and is given up, a 500 MB one goes on.
    const double needed = static_cast<double>(size) / rate;
    if (needed <= bound)
        return std::nullopt;
    return QStringLiteral("서버가 너무 느려 다운로드를 멈췄습니다: %1(초당 %2), 이 속도로는 %3 전부에 약 %4 걸립니다.")
        .arg(soFar, byteSizeText(static_cast<qint64>(rate)), byteSizeText(size), spokenDuration(needed));
}

} // namespace

DownloadLimits DownloadLimits::standard()
{
    DownloadLimits limits;
    bool ok = false;
    const int stall = qEnvironmentVariableIntValue("QUORVEL_DOWNLOAD_STALL_SECONDS", &ok);
    // Text that is not a number, zero and negative values keep the default stall time.
    if (ok && stall > 0)
        limits.lowSpeedTime = std::chrono::seconds{stall};
    return limits;
}

CurlDownload::CurlDownload(QObject *parent)
    : QObject(parent)
{
}

// The process lives in the coroutine of run(), which can outlive this object; killing the child
// lets that coroutine finish and clean up.
CurlDownload::~CurlDownload()
{
    cancel();
}

// Only sets the flag and kills the child; run() wakes from its wait, removes the partial file and
// throws.
void CurlDownload::cancel()
{
    m_cancelled = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        killProcessTree(*m_process);
}

// The parameters are taken by value because the coroutine still uses them after its first
// suspension, when the caller's own strings may be gone.
QCoro::Task<> CurlDownload::run(QString url, QString destination, DownloadLimits limits)
{
    // Checked before the destination is opened, so a refused address leaves an existing file there
    // untouched.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        throw Error(("not an http or https address: " + url).toStdString());
    // Clears a cancel left from an earlier run, so the same object can download again.
    m_cancelled = false;

    const QString headers = destination + QStringLiteral(".headers");
    // Without --fail an error page would arrive as a body with exit code 0 and pass for the file.
    QStringList arguments{QStringLiteral("-L"), QStringLiteral("--fail"), QStringLiteral("--proto"),
                          QStringLiteral("=http,https"), QStringLiteral("--proto-redir"), QStringLiteral("=http,https"),
                          QStringLiteral("--connect-timeout"), QString::number(limits.connectTimeout.count()),
                          QStringLiteral("--speed-limit"), QString::number(limits.lowSpeedBytesPerSecond),
                          QStringLiteral("--speed-time"), QString::number(limits.lowSpeedTime.count()),
                          QStringLiteral("--dump-header"), headers, QStringLiteral("--progress-bar"),
                          // The body reaches us as it arrives, not when curl's output buffer
                          // happens to fill: progress moves, and a stalled transfer shows what
                          // it has.
                          QStringLiteral("--no-buffer")};
    // Lets curl refuse a declared size above the cap at once; a body without a declared size is
    // caught by the count as it arrives.
    if (limits.maxBytes)
        arguments << QStringLiteral("--max-filesize") << QString::number(*limits.maxBytes);
    arguments << parsed.toString(QUrl::FullyEncoded);

    // A header file left from an earlier attempt could otherwise supply a wrong size or status.
    QFile::remove(headers);
    QFile file(destination);
    // Unbuffered, so a full disk fails the write that hit it, not some later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(("cannot write " + destination + ": " + file.errorString()).toStdString());

    QProcess process;
    // Keeps curl's messages out of the body.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    prepareChildProcess(process);
    m_process = &process;

    std::optional<QString> refusal;
    qint64 received = 0;
    qint64 total = -1;
    QStringList messages;
    QString stderrRest;
    // Turns null when this object is destroyed during the wait; members may be touched only while
    // it is set.
    QPointer guard(this);

    // The first reason is kept, as later ones may merely follow from the kill.
    const auto stop = [&](const QString &reason) {
        if (!refusal)
            refusal = reason;
        killProcessTree(process);
    };
    // Checked each second as well as with each piece: a trickle may send nothing for a while.
    QElapsedTimer clock;
    clock.start();
    const auto checkPace = [&] {
        if (refusal || process.state() == QProcess::NotRunning)
            return;
        // The declared size goes before the caller's expectation; with neither, -1 leaves just the
        // overall time bound.
        const qint64 size = total > 0 ? total : limits.expectedBytes.value_or(-1);
        if (const auto reason = tooSlow(limits, static_cast<double>(clock.elapsed()) / 1000.0, received, size))
            stop(*reason);
    };
    QTimer pace;
    pace.setInterval(std::chrono::seconds{1});
    connect(&pace, &QTimer::timeout, &process, checkPace);
    if (limits.finishWithin)
        pace.start();
    connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        // Read even after a refusal, so that what is left in the pipe is discarded.
        const QByteArray chunk = process.readAllStandardOutput();
        if (refusal || chunk.isEmpty())
            return;
        // Looked up again with each piece until a length is found.
        if (total < 0)
            total = contentLength(headers);
        // Tested before writing: with a cap of 100 and 90 received, a piece of 20 is refused
        // whole, while a piece of 10 still fits.
        if (limits.maxBytes && received + chunk.size() > *limits.maxBytes) {
            stop(QStringLiteral("the download is larger than %1").arg(megabytes(*limits.maxBytes)));
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            stop(QStringLiteral("cannot write %1: %2").arg(destination, file.errorString()));
            return;
        }
        received += chunk.size();
        checkPace();
        // The pace check may just have refused the download, and a destroyed owner must not emit
        // signals.
        if (!guard || refusal)
            return;
        Q_EMIT bytesReceived(received, total);
        // No fraction without a positive size; a body longer than declared stays at 1.0.
        if (total > 0)
            Q_EMIT progress(std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0));
    });
    connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        // The progress bar redraws itself with carriage returns; anything else is a message.
        stderrRest += QString::fromUtf8(process.readAllStandardError());
        static const QRegularExpression separators(QStringLiteral("[\\r\\n]"));
        QStringList pieces = stderrRest.split(separators);
        // The last piece has no line end yet and waits for the next read: "abc\rde" yields "abc"
        // and keeps "de".
        stderrRest = pieces.takeLast();
        for (const QString &piece : pieces) {
            const QString text = piece.trimmed();
            if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')) && !text.startsWith(QLatin1Char('=')))
                messages << text;
        }
    });

    const QString program = QStringLiteral("curl");
    const bool started = co_await qCoro(process).start(program, arguments);
    // No timeout here: the limits given to curl and the pace timer end a slow transfer.
    if (started)
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds{-1});
    // A final message without a line end is still held in the rest.
    if (const QString last = stderrRest.trimmed(); !last.isEmpty() && !last.startsWith(QLatin1Char('#')))
        messages << last;
    if (guard)
        m_process = nullptr;

    // Whatever curl wrote after the last read is still in the pipe.
    if (started && !refusal) {
        const QByteArray tail = process.readAllStandardOutput();
        if (!tail.isEmpty() && file.write(tail) != tail.size())
            refusal = QStringLiteral("cannot write %1: %2").arg(destination, file.errorString());
    }
    if (!refusal && !file.flush())
        refusal = QStringLiteral("cannot write %1: %2").arg(destination, file.errorString());
    file.close();
    // Must be read before the header file is removed.
    const int status = finalStatus(headers);
    QFile::remove(headers);

    // The guard is tested first, because m_cancelled is gone with a destroyed owner.
    const bool cancelled = !guard || m_cancelled;
    // A curl ended by a signal is no NormalExit, so its exit code alone does not decide.
    const bool ok = started && !refusal && !cancelled && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (ok)
        co_return;
    // An error page or a partial body saved in place of the file must never pass for it.
    QFile::remove(destination);
    if (!started)
        throw Error(("curl could not be started: " + process.errorString()).toStdString());
    // A refusal comes before curl's own messages, since the kill it caused makes curl's exit code
    // meaningless.
    if (refusal)
        throw Error(refusal->toStdString());
    if (cancelled)
        throw Error("download cancelled");
    const QString message = messages.isEmpty() ? QStringLiteral("curl exited with code %1").arg(process.exitCode())
                                               : messages.join(QLatin1Char('\n'));
    // A 404 is passed on as 404; a transfer that broke after a 200 reports 0.
    throw Error(message.toStdString(), status >= 400 ? status : 0);
}
