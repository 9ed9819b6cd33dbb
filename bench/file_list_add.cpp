// Adds N copies of one small clip through FileListProvider::addFiles and, alternating with
// it, runs the same ffprobe command over the same files in a bare loop with QProcess, one
// after another. Prints the median wall time of each and their ratio (goal: at most 1.10).
//
// Usage: bench_file_list_add [FILES] [ROUNDS]

#include "bare_ffprobe_loop.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "median.h"
#include "providers/file_list_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Makes a one-second clip with both a video and an audio stream. Returns false when ffmpeg is not
// found, does not start, runs past 60 seconds, crashes or exits with an error.
bool makeClip(const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=320x240:rate=10:duration=1"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                   QStringLiteral("-shortest"), path});
    // The exit status is tested before the exit code, because the code means something only after
    // a normal exit.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each call builds its own list, so a pass starts with no entries, while the initialized wrapper
// is shared by all passes. The files must not be empty, since the check after the timing reads the
// last entry.
double timeProvider(FFprobeWrapper &ffprobe, const QStringList &files)
{
    FileListProvider list(ffprobe);
    QElapsedTimer timer;
    timer.start();
    waitForTask(list.addFiles(files));
    // Read before the checks below, so that their cost stays out of the result.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (list.files().size() != files.size() || list.loadingCount() != 0 || !list.files().last().mediaInfo())
        std::fprintf(stderr, "warning: the provider did not probe every file\n");
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the lower bound turns into 1; at least one
    // file and one round are needed by last() and median().
    const int fileCount = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    if (!folder.isValid() || !makeClip(clip)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        // Padded to three digits: 7 gives clip_007.mp4, and 1000 gives clip_1000.mp4, so names
        // stay distinct past 999.
        const QString copy = folder.filePath(QStringLiteral("clip_%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(clip, copy)) {
            std::fprintf(stderr, "cannot copy the clip\n");
            return 1;
        }
        files.append(copy);
    }

    // Declared before the wrapper that is built on it, so it is destroyed after it.
    ProcessManager runner;
    FFprobeWrapper ffprobe(runner);
    try {
        // Has to succeed first, as the bare loop dereferences ffprobePath().
        waitForTask(ffprobe.initialize());
    } catch (const std::exception &) {
        std::fprintf(stderr, "ffprobe not found\n");
        return 1;
    }

    // One unmeasured pass of each warms the disk cache and the dynamic loader.
    timeBareLoop(*ffprobe.ffprobePath(), files.mid(0, 10));
    timeProvider(ffprobe, files.mid(0, 10));

    std::vector<double> provider;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(timeBareLoop(*ffprobe.ffprobePath(), files));
        provider.push_back(timeProvider(ffprobe, files));
        std::printf("round %d: provider %.3f s, bare ffprobe %.3f s, ratio %.3f\n", round + 1, provider.back(),
                    bare.back(), provider.back() / bare.back());
    }
    // Divides the two medians instead of taking the median of the round ratios: provider 2.2, 2.4,
    // 2.1 and bare 2.0, 2.0, 2.1 give 2.2 / 2.0 = 1.10.
    const double ratio = median(provider) / median(bare);
    std::printf("file list add: %d files, %d rounds, median provider %.3f s, median bare ffprobe %.3f s, "
                "ratio %.3f (goal: at most 1.10)\n",
                fileCount, rounds, median(provider), median(bare), ratio);
    // The goal is only printed; a higher ratio still exits with 0.
    return 0;
}
