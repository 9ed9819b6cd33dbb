/*
 * Asks the system what this process has used: getrusage for CPU time, and /proc for memory, on
 * Linux only.
 */
#include "base/platform/process_cpu.h"

#include <QFile>

#ifndef _WIN32
#include <sys/resource.h>
#endif

std::optional<std::chrono::microseconds> ownCpuTime()
{
#ifdef _WIN32
    return std::nullopt;
#else
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    // 2 s and 500 µs give 2,000,500; the cast comes before the multiplication so that a narrow
    // time_t cannot overflow.
    const auto micros = [](const timeval &tv) { return static_cast<long long>(tv.tv_sec) * 1'000'000 + tv.tv_usec; };
    return std::chrono::microseconds{micros(usage.ru_utime) + micros(usage.ru_stime)};
#endif
}

std::optional<qint64> residentMemory()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel reports kilobytes: "VmRSS: 1234 kB" is cut to "1234" and gives 1,263,616
        // bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
#endif
    return std::nullopt;
}
