#include "base/platform/interrupt_watcher.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

// One byte per signal: its number, so the watcher can tell which it was.
void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace
#endif

InterruptWatcher::InterruptWatcher(QObject *parent)
    : QObject(parent)
{
#ifndef Q_OS_WIN
    if (g_pipe[0] < 0 && ::pipe(g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        const auto got = ::read(g_pipe[0], buffer, sizeof buffer);
        for (ssize_t i = 0; i < got; ++i) {
            m_lastSignal = buffer[i];
            Q_EMIT interrupted(++m_count);
        }
    });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal window or a dropped ssh session ends the run the same way, unless the
    // signal was ignored when the program started: under nohup, or SIGINT for a job started in
    // the background, it stays ignored, as every program does (and FFmpeg, which inherits it).
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous
        {
        };
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
        m_handled << signal;
    }
#endif
}

InterruptWatcher::~InterruptWatcher()
{
#ifndef Q_OS_WIN
    for (const int signal : std::as_const(m_handled))
        ::signal(signal, SIG_DFL);
#endif
}

int InterruptWatcher::exitStatus() const
{
    return 128 + m_lastSignal;
}
