/*
 * Runs each helper as a QProcess child of one QObject, so the child list is the only record of
 * what is running. start() launches a process and arms its time limit, stop() ends one politely
 * and then by force, and stopAll() does that for each child before deleting it. A process that
 * ends by itself or fails to start goes through deleteLater, which needs a running event loop.
 */
#include "base/platform/helper_process.h"

#include "base/platform/child_process.h"
#include "base/support/debug_log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {
// A helper asked to end gets this long before it is killed.
constexpr int kTerminateGraceMs = 1000;
} // namespace

HelperProcesses &HelperProcesses::instance()
{
    // QPointer turns null when the application object deletes its child, so the reference returned
    // below is never to a deleted owner.
    static QPointer<HelperProcesses> owner;
    if (!owner)
        owner = new HelperProcesses(QCoreApplication::instance());
    return *owner;
}

HelperProcesses::HelperProcesses(QObject *parent)
    : QObject(parent)
{
}

HelperProcesses::~HelperProcesses()
{
    // Left to QObject's own destructor, the children would be killed outright, without the grace
    // period stop() gives them.
    stopAll();
}

bool HelperProcesses::start(const QString &program, const QStringList &arguments, std::chrono::milliseconds limit)
{
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    prepareChildProcess(*process);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        debugLog("HelperProcesses", QStringLiteral("could not start ") + program);
        return false;
    }
    // With the process as context, the timer's call is dropped once the process object is deleted,
    // so the captured pointer is still valid when it runs.
    QTimer::singleShot(limit, process, [this, process, program] {
        debugLog("HelperProcesses", program + QStringLiteral(" ran past its time; stopping it"));
        stop(process);
    });
    return true;
}

int HelperProcesses::runningCount() const
{
    int running = 0;
    // A finished process stays a child until its deleteLater is handled, hence the check of its
    // state.
    for (const QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
        running += process->state() != QProcess::NotRunning;
    return running;
}

void HelperProcesses::stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    // The helper alone: whatever it launched belongs to the user now.
    process->terminate();
    if (!process->waitForFinished(kTerminateGraceMs)) {
        process->kill();
        process->waitForFinished(kTerminateGraceMs);
    }
}

void HelperProcesses::stopAll()
{
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        stop(process);
        delete process;
    }
}
