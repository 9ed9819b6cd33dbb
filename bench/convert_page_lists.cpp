// The convert page's two long lists, drawn for real on the offscreen platform:
//  1. 10,000 files with media information in the file list: the time to show them, to apply a
//     search and to re-sort them (goal: each under 100 ms, painting included);
//  2. 1,000 tasks in the conversion list: the time to show them and the mean time of one scroll
//     step, painting included (goal: show under 1 s, a step under 16 ms, one frame);
//  3. 100 running tasks each ticking twice a second through the conversion state, as FFmpeg's
//     progress does: the share of one core the GUI thread spends on the updates (goal: under 5 %).
//
// Usage: QT_QPA_PLATFORM=offscreen bench_convert_page_lists [SECONDS]

#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "models/convert_task.h"
#include "pages/convert_page.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "widgets/convert/task_list_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

struct FileListProviderTestAccess
{
    static void setFiles(FileListProvider &provider, QList<FileItem> files)
    {
        provider.m_files = std::move(files);
        provider.commit();
    }
};

namespace {

QList<FileItem> entries(int count)
{
    QList<FileItem> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path
            = QStringLiteral("/home/user/Videos/folder%1/clip_%2.mp4").arg(i % 50).arg((i * 7919) % count);
        MediaInfo info;
        info.filePath = path;
        info.fileSize = 1'000'000 + (i * 104729) % 900'000'000;
        info.duration = std::chrono::seconds((i * 31) % 7200);
        VideoStreamInfo video;
        video.codecName = QStringLiteral("h264");
        video.width = 1920;
        video.height = 1080;
        video.frameRate = 29.97;
        info.video = video;
        files.append(FileItem(FileListProvider::makeId(1700000000000 + i, i), path, std::move(info), i % 3 != 0));
    }
    return files;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `change`, then lets the window lay out and paint, and returns the milliseconds taken.
template<class F>
double timed(QWidget &window, F change)
{
    QElapsedTimer clock;
    clock.start();
    change();
    QCoreApplication::processEvents();
    window.grab(); // paints every visible row, as a screen refresh would
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    AppContext context;
    ConvertPage page(context);
    page.resize(1280, 800);
    page.show();
    QCoreApplication::processEvents();

    auto &files = context.providers().get<FileListProvider>();
    const double show = timed(page, [&] { FileListProviderTestAccess::setFiles(files, entries(10000)); });
    const double search = timed(page, [&] { files.setSearchQuery(QStringLiteral("clip_12")); });
    const double clear = timed(page, [&] { files.setSearchQuery(QString()); });
    const double sort = timed(page, [&] { files.setSortOption(SortOption::sizeDesc); });
    const double resort = timed(page, [&] { files.setSortOption(SortOption::durationDesc); });
    std::printf("10000 files: show %.1f ms, search %.1f ms, clear search %.1f ms, sort by size %.1f ms, "
                "re-sort by length %.1f ms (goal < 100 ms each)\n",
                show, search, clear, sort, resort);

    {
        TaskListProgress list;
        list.resize(520, 760);
        list.show();
        QList<std::shared_ptr<ConvertTask>> many;
        for (int i = 0; i < 1000; ++i) {
            auto task = std::make_shared<ConvertTask>(QStringLiteral("/home/user/Videos/clip_%1.mp4").arg(i),
                                                      QStringLiteral("/home/user/Videos/clip_%1_converted.mp4").arg(i),
                                                      ConvertSettings{}, MediaInfo{});
            task->status = i % 7 == 0 ? TaskStatus::failed : i % 3 == 0 ? TaskStatus::completed : TaskStatus::pending;
            if (task->status == TaskStatus::failed)
                task->errorMessage = QStringLiteral("변환 실패: 입력 파일을 읽을 수 없습니다 (Invalid data found)");
            many.append(task);
        }
        const double shown = timed(list, [&] { list.setTasks(many); });
        auto *scroll = list.findChild<QScrollArea *>(QStringLiteral("taskScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        const int steps = 40;
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= steps; ++i) {
            bar->setValue(bar->maximum() * i / steps);
            QCoreApplication::processEvents();
            list.grab();
        }
        std::printf("1000 tasks in the conversion list: show %.1f ms (goal < 1000 ms), one scroll step %.2f ms "
                    "(goal < 16 ms)\n",
                    shown, clock.nsecsElapsed() / 1e6 / steps);
    }

    // Real tasks of one generated clip, made through the conversion state (each is probed
    // once), then set running by hand and ticked the way FFmpeg's progress ticks them.
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=64x64:d=1"), clip});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    auto &convert = context.providers().get<ConvertProvider>();
    for (int i = 0; i < 100; ++i)
        waitForTask(convert.addTask(clip));
    const QList<ConvertProvider::TaskPtr> tasks = convert.tasks();
    for (const auto &task : tasks)
        task->start();
    page.setRightPanelIndex(1);
    Q_EMIT convert.changed();
    QCoreApplication::processEvents();

    int tick = 0;
    QTimer ticker;
    // 100 tasks × 2 ticks a second: one tick every 5 ms, round robin.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto &task = tasks[tick % tasks.size()];
        task->updateProgress(std::min(1.0, task->progress + 0.001), std::chrono::seconds(600 - tick % 600));
        ++tick;
        Q_EMIT convert.changed();
    });
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ticker.start();
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    application.exec();
    const double share = (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9) * 100.0;
    std::printf("100 running tasks, %d ticks in %d s: GUI thread busy %.1f %% of one core (goal < 5 %%)\n", tick,
                seconds, share);
    return 0;
}
