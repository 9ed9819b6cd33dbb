// Files given to the window land in the convert page's file list, which probes them. This
// adds N fresh copies of one clip to a FileListProvider (fresh names each time, so neither
// the answers kept in memory nor those on disk are reused), once with one probe at a time, as
// the list used to probe, and once with the default number side by side, alternating; and a
// bare sequential ffprobe loop over the same files. Prints the medians and the ratio
// side-by-side / one-at-a-time (goal at most 0.6), and the longest the event loop went
// without turning while the list filled (a 10 ms timer; the list stays responsive when this
// stays near a frame).
//
// Usage: bench_window_intake [FILES] [ROUNDS]     (run it under `taskset -c 0,1` for 2 cores)

#include "bare_ffprobe_loop.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/probe_slots.h"
#include "engine/process/process_manager.h"
#include "median.h"
#include "providers/file_list_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
bool makeClip(const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-y"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=2"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("sine=duration=2"),
                                QStringLiteral("-c:v"),
                                QStringLiteral("libx264"),
                                QStringLiteral("-c:a"),
                                QStringLiteral("aac"),
                                QStringLiteral("-shortest"),
                                path};
    process.start(ffmpeg, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// N copies under names never used before in this run.
QStringList freshCopies(const QString &clip, const QString &folder, int count)
{
    static int batch = 0;
    const QString dir = QDir(folder).filePath(QStringLiteral("batch_%1").arg(++batch));
    QDir().mkpath(dir);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString copy = QDir(dir).filePath(QStringLiteral("clip_%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        if (!QFile::copy(clip, copy))
            qFatal("cannot copy the clip");
        files.append(copy);
    }
    return files;
}

struct Intake
{
    double seconds = 0;
    double longestStallMs = 0;
};

Intake timeProvider(int limit, const QStringList &files)
{
    ProcessManager runner;
    FFprobeWrapper ffprobe(runner);
    waitForTask(ffprobe.initialize());
    ffprobe.setMaxConcurrentProbes(limit);
    FileListProvider list(ffprobe);
    // What a page does on every change: read the searched, sorted view.
    QObject::connect(&list, &FileListProvider::changed, &list, [&list] { (void)list.filteredFiles(); });
    QElapsedTimer timer;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    timer.start();
    sinceTick.start();
    ticker.start();
    waitForTask(list.addFiles(files));
    ticker.stop();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (list.files().size() != files.size() || list.loadingCount() != 0 || !list.files().last().mediaInfo())
        std::fprintf(stderr, "warning: the list did not probe every file\n");
    return {seconds, longest};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    if (!folder.isValid() || !makeClip(clip)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        std::fprintf(stderr, "ffprobe not found\n");
        return 1;
    }
    const int cores = ProbeSlots::defaultLimit();

    std::vector<double> sequential;
    std::vector<double> pooled;
    std::vector<double> bare;
    double stall = 0;
    for (int round = 0; round < rounds; ++round) {
        sequential.push_back(timeProvider(1, freshCopies(clip, folder.path(), fileCount)).seconds);
        const Intake side = timeProvider(cores, freshCopies(clip, folder.path(), fileCount));
        pooled.push_back(side.seconds);
        stall = std::max(stall, side.longestStallMs);
        bare.push_back(timeBareLoop(ffprobe, freshCopies(clip, folder.path(), fileCount)));
        std::printf("round %d: %d at once %.2f s (longest stall %.0f ms), one at a time %.2f s, bare ffprobe loop "
                    "%.2f s\n",
                    round + 1, cores, pooled.back(), side.longestStallMs, sequential.back(), bare.back());
        std::fflush(stdout);
    }
    std::printf("window intake: %d fresh files, %d probes at once %.2f s = %.2f x one at a time (%.2f s, goal <= "
                "0.6), %.2f x the bare ffprobe loop (%.2f s); longest event-loop stall %.0f ms\n",
                fileCount, cores, median(pooled), median(pooled) / median(sequential), median(sequential),
                median(pooled) / median(bare), median(bare), stall);
    return 0;
}
