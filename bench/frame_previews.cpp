// Two measurements of the frames the window shows, each next to bare ffmpeg in the same run.
//
// 1. Trim previews: a 1080p clip; for each of several times, the trim start is set and the
//    time until its frame is ready is measured (the rest delay included, as a user who stops
//    meets it), against `ffmpeg -ss T -i F -frames:v 1` at the same times. Goal: median under
//    0.5 s.
// 2. Thumbnails: 200 short clips; the time to ask for all of them (what a list spends before
//    its rows are usable), then until every picture has arrived, against a bare sequential
//    ffmpeg loop over the same files. Goal: at most 2 × the loop; memory growth printed.
//
// Usage: bench_frame_previews [CLIPS] [TIMES]

#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/frame_grabber.h"
#include "engine/process/process_manager.h"
#include "median.h"
#include "providers/edit_provider.h"
#include "providers/thumbnail_provider.h"
#include "providers/trim_preview_provider.h"
#include "services/edit_service.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool waitUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int clips = argc > 1 ? std::atoi(argv[1]) : 200;
    const int times = argc > 2 ? std::atoi(argv[2]) : 9;
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("APPDATA", dir.filePath(QStringLiteral("appdata")).toUtf8());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString big = dir.filePath(QStringLiteral("film.mp4"));
    const QString small = dir.filePath(QStringLiteral("clip.mp4"));
    if (!run(ffmpeg,
             {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60", "-f", "lavfi",
              "-i", "sine=duration=60", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-shortest", big})
        || !run(ffmpeg,
                {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v",
                 "libx264", small})) {
        std::fprintf(stderr, "cannot make the clips\n");
        return 1;
    }

    // 1. Trim previews, alternating with the bare command at the same times.
    FFmpegWrapper wrapper;
    EditService service(wrapper);
    EditProvider edit(service);
    TrimPreviewProvider previews(edit);
    edit.setCurrentFile(big);
    if (!waitUntil([&] { return edit.mediaInfo(big).has_value(); }))
        return 1;
    edit.setTrimEnd(59s);
    std::vector<double> ours, bare;
    for (int i = 0; i < times; ++i) {
        const auto at = std::chrono::milliseconds{3000 + i * 5300};
        QElapsedTimer clock;
        clock.start();
        edit.setTrimStart(at);
        if (!waitUntil([&] { return previews.start().state == TrimPreviewProvider::State::ready; }))
            return 1;
        ours.push_back(double(clock.nsecsElapsed()) / 1e9);
        clock.restart();
        run(ffmpeg,
            {"-v", "error", "-y", "-ss", QString::number(double(at.count()) / 1000.0), "-i", big, "-frames:v", "1",
             dir.filePath(QStringLiteral("bare.jpg"))});
        bare.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    std::printf("trim preview, 1080p, %d times: median %.3f s after the user stops (rest delay %lld ms "
                "included), bare ffmpeg %.3f s, ratio %.2f\n",
                times, median(ours), qlonglong(TrimPreviewProvider::kRestDelay.count()), median(bare),
                median(ours) / median(bare));

    // 2. Thumbnails of many clips: copies of one, each its own file and cache entry.
    QStringList files;
    for (int i = 0; i < clips; ++i) {
        const QString copy = dir.filePath(QStringLiteral("copy_%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(small, copy);
        files << copy;
    }
    ProcessManager runner;
    FFprobeWrapper ffprobe(runner);
    MediaInfo info = waitForTask(ffprobe.probe(small));
    QElapsedTimer clock;
    clock.start();
    for (const QString &file : files) {
        run(ffmpeg,
            {"-v", "error", "-y", "-ss", "0.2", "-i", file, "-frames:v", "1", "-vf",
             "scale=w=112:h=84:force_original_aspect_ratio=decrease", dir.filePath(QStringLiteral("bare.jpg"))});
    }
    const double loop = double(clock.nsecsElapsed()) / 1e9;
    const long before = peakKb();
    ThumbnailProvider thumbnails;
    int arrived = 0;
    QObject::connect(&thumbnails, &ThumbnailProvider::thumbnailChanged, [&arrived] { ++arrived; });
    clock.restart();
    for (const QString &file : files)
        thumbnails.thumbnail(file, &info);
    const double asked = double(clock.nsecsElapsed()) / 1e9;
    if (!waitUntil([&] { return arrived == clips; }, 300000))
        return 1;
    const double all = double(clock.nsecsElapsed()) / 1e9;
    int made = 0;
    for (const QString &file : files)
        made += thumbnails.thumbnail(file, &info).has_value();
    std::printf("thumbnails, %d clips: asked for in %.1f ms, all %d arrived in %.2f s, bare sequential loop "
                "%.2f s, ratio %.2f; peak memory grew %ld KB\n",
                clips, asked * 1000.0, made, all, loop, all / loop, peakKb() - before);
    // A second pass over the same files finds them kept.
    ThumbnailProvider again;
    int kept = 0;
    QObject::connect(&again, &ThumbnailProvider::thumbnailChanged, [&kept] { ++kept; });
    clock.restart();
    for (const QString &file : files)
        again.thumbnail(file, &info);
    waitUntil([&] { return kept == clips; });
    std::printf("again, from the cache: %.2f s, %d FFmpeg runs\n", double(clock.nsecsElapsed()) / 1e9,
                again.grabber().runsStarted());
    return 0;
}
