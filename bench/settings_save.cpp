// Times settings saves: every setter writes the whole set of keys and syncs the file, so one
// setter call is one full save. Runs in a temporary XDG_CONFIG_HOME so the real settings are
// never touched; an optional argument names the folder to make it in (for example /dev/shm, to
// tell the cost of QSettings itself from the disk's). Goal: a median save under 5 ms.
//
// Usage: bench_settings_save [FOLDER]

#include "base/support/wait_for_task.h"
#include "providers/settings_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir config(base + QStringLiteral("/bench-settings-XXXXXX"));
    if (!config.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    // Before the first QSettings of the process, which settles the folder for good.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);

    constexpr int kSaves = 200;
    SettingsProvider provider;
    QCoreApplication::processEvents();

    std::vector<double> millis;
    millis.reserve(kSaves);
    for (int i = 0; i < kSaves; ++i) {
        QElapsedTimer timer;
        timer.start();
        waitForTask(provider.setDefaultCrf(i % 52));
        millis.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    std::sort(millis.begin(), millis.end());
    const double median = (millis[kSaves / 2 - 1] + millis[kSaves / 2]) / 2;
    const double p90 = millis[kSaves * 9 / 10];
    std::printf("settings save: %d saves, median %.3f ms (goal: under 5 ms), 90th percentile %.3f ms, max %.3f ms\n",
                kSaves, median, p90, millis.back());
    std::printf("file: %s\n", qPrintable(SettingsProvider::settingsFilePath()));
    return 0;
}
