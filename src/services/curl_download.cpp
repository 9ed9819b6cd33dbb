/*
 * Runs curl as a child process and turns its stderr into progress signals and error text. run
 * checks the address, removes any old file at the destination, starts curl and waits for its
 * stream to finish; the exit code then decides between success and an Error.
 */
#include "services/curl_download.h"

#include "core/process/process_line_stream.h"
#include "core/process/process_manager.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// The runner is a child of this object and dies with it, so run must not touch it once its guard
// is empty.
CurlDownload::CurlDownload(QObject *parent)
    : QObject(parent)
    , m_runner(new ProcessManager(this))
{
}

QCoro::Task<> CurlDownload::run(QString url, QString destination)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        throw Error(("not an http or https address: " + url).toStdString());
    QStringList arguments{QStringLiteral("-L"),          QStringLiteral("--fail"),
                          QStringLiteral("--proto"),     QStringLiteral("=http,https"),
                          QStringLiteral("--proto-redir"), QStringLiteral("=http,https"),
                          QStringLiteral("-o"),          destination,
                          QStringLiteral("--progress-bar"), parsed.toString(QUrl::FullyEncoded)};
    // Without this, a file from an earlier download could be taken for the result of this one.
    QFile::remove(destination);

    // A new id for each run lets getProcess find this run's record and not that of an earlier one.
    const QString runId = QStringLiteral("download-%1").arg(++m_runs);
    auto stream = m_runner->runWithStream(QStringLiteral("curl"), arguments, runId);
    QStringList messages;
    std::optional<QString> startError;
    static const QRegularExpression percent(QStringLiteral("(\\d{1,3}(?:\\.\\d+)?)%\\s*$"));
    QPointer guard(this);
    connect(stream.get(), &ProcessLineStream::lineReceived, stream.get(), [&](const ProcessLine &line) {
        if (line.type != LineType::Stderr)
            return;
        const QString text = line.text.trimmed();
        const auto match = percent.match(text);
        // A bar line such as "##### 45.3%" yields 0.453. Bar lines without a percentage match
        // neither branch, which keeps them out of the error text.
        if (match.hasMatch() && text.startsWith(QLatin1Char('#'))) {
            if (guard)
                Q_EMIT progress(std::clamp(match.captured(1).toDouble() / 100.0, 0.0, 1.0));
        } else if (!text.isEmpty() && !text.startsWith(QLatin1Char('#'))) {
            messages << text;
        }
    });
    connect(stream.get(), &ProcessLineStream::errorOccurred, stream.get(),
            [&](const QString &message) { startError = message; });
    stream->start();
    co_await qCoro(stream.get(), &ProcessLineStream::finished);
    if (!guard)
        throw Error("download cancelled");
    const auto record = m_runner->getProcess(runId);
    // A missing record or exit code becomes -1 and so counts as a failure.
    const int exitCode = record && record->exitCode ? *record->exitCode : -1;
    if (exitCode != 0) {
        // An error page saved in place of the file must never pass for it.
        QFile::remove(destination);
        // A start error takes precedence over the collected stderr lines.
        throw Error(startError.value_or(messages.join(QLatin1Char('\n'))).toStdString());
    }
}
