// Times the start-up pruning of the log box: a box of 12,000 entries, all younger than 30
// days, is cut to the newest 5,000 by LogService::initialize, which decodes and sorts the
// whole box first. Each round refills the box in a fresh store (the filling is not timed).
// Runs in a temporary folder; an optional argument names the folder to make it in (for example
// /dev/shm, to tell the cost of the pruning itself from the disk's). Goal: under 1 s.
//
// Usage: bench_log_prune [FOLDER]

#include "base/support/box_store.h"
#include "base/support/iso_time.h"
#include "base/support/wait_for_task.h"
#include "services/log_service.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();

    constexpr int kEntries = 12'000;
    constexpr int kRounds = 5;
    std::vector<double> millis;
    int kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir folder(base + QStringLiteral("/bench-log-prune-XXXXXX"));
        if (!folder.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            return 1;
        }
        BoxStore::initialize(folder.path());
        const LocalTime now = localNow();
        std::vector<std::pair<QString, QString>> values;
        values.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            const QString id = QStringLiteral("entry-%1").arg(i);
            const nlohmann::ordered_json json{
                {"id", id.toStdString()},
                {"timestamp", formatIso8601Local(now - std::chrono::seconds(i * 60)).toStdString()},
                {"level", "info"},
                {"category", "ffmpeg"},
                {"message", "Conversion finished: /home/user/Videos/clip.mp4 -> clip_converted.mkv"},
                {"details", nullptr},
                {"taskId", "task-" + std::to_string(i)},
                {"filePath", "/home/user/Videos/clip.mp4"},
                {"metadata", {{"durationMs", 1234 + i}, {"codec", "h264"}}}};
            values.emplace_back(id, QString::fromStdString(json.dump()));
        }
        BoxStore::instance().openBox(QStringLiteral("logs")).putAll(values);

        LogService service;
        QElapsedTimer timer;
        timer.start();
        waitForTask(service.initialize());
        millis.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        kept = BoxStore::instance().openBox(QStringLiteral("logs")).size();
        BoxStore::shutdown();
    }

    std::sort(millis.begin(), millis.end());
    std::printf(
        "log prune: %d entries -> %d kept; median %.1f ms (goal: under 1 s), min %.1f ms, max %.1f ms, %d rounds\n",
        kEntries, kept, millis[kRounds / 2], millis.front(), millis.back(), kRounds);
    return kept == LogService::kKeepNewest ? 0 : 1;
}
