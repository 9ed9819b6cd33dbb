// Reads FileListProvider::filteredFiles over 10,000 entries, with a search and with each of
// the eight sort orders. A read right after a change builds the view ("first read"); later
// reads until the next change return the kept view ("repeat read"). Goal: under 10 ms per read.
//
// Usage: bench_file_list_filter [ENTRIES]

#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "models/enum_attributes.h"
#include "providers/file_list_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

// Lays out the entries directly: probing 10,000 files is not what is measured.
struct FileListProviderTestAccess
{
    // Moves a ready-made list into the provider and then calls commit(), in that order, so that
    // commit() runs with the new entries in place.
    static void setFiles(FileListProvider &provider, QList<FileItem> files)
    {
        provider.m_files = std::move(files);
        provider.commit();
    }
};

namespace {
// Builds a mixed list: names in different cases and scripts, two extensions, and entries that lack
// media information or a creation time, so the sort orders also meet missing values.
QList<FileItem> syntheticEntries(int count)
{
    // The fixed seed gives the same sequence on each run, so timings of one build can be compared
    // between runs.
    std::mt19937 random(42);
    static const QStringList words{QStringLiteral("Holiday"),   QStringLiteral("clip"),   QStringLiteral("Meeting"),
                                   QStringLiteral("여름 영상"), QStringLiteral("render"), QStringLiteral("IMG")};
    QList<FileItem> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Words and numbers are drawn independently, so two entries may share a file name; every
        // third one ends in .MKV.
        const QString name = words[random() % words.size()] + QLatin1Char('_') + QString::number(random() % 100000)
            + (i % 3 ? QStringLiteral(".mp4") : QStringLiteral(".MKV"));
        const QString path = QStringLiteral("/home/user/Videos/folder%1/").arg(i % 50) + name;
        const QString id = FileListProvider::makeId(1700000000000 + i, i);
        if (i % 10 == 0) { // not probed yet
            files.append(FileItem(id, path, std::nullopt, true, true));
            continue;
        }
        MediaInfo info;
        info.filePath = path;
        info.fileName = name;
        info.fileSize = qint64(random() % 4000000000u);
        // Whole milliseconds below two hours plus up to 999 microseconds: draws of 90500 and 250
        // give 90,500,250 µs, about 90.5 s.
        info.duration = std::chrono::microseconds(qint64(random() % 7200000) * 1000 + random() % 1000);
        // Probed entries whose index is a multiple of 4 get no creation_time. The ranges keep each
        // date valid: years 2010 to 2024, months 01 to 09, days 10 to 19. Draws of 4, 2 and 7 give
        // 2014-03-17.
        if (i % 4)
            info.metadata.append({QStringLiteral("creation_time"),
                                  QStringLiteral("20%1-0%2-1%3T12:00:00.000000Z")
                                      .arg(10 + random() % 15)
                                      .arg(1 + random() % 9)
                                      .arg(random() % 10)});
        files.append(FileItem(id, path, std::move(info), i % 7 != 0));
    }
    return files;
}

// Runs the work once and returns milliseconds; the work hands back its result through what it
// captures.
template<typename F>
double millis(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    constexpr int kReads = 20;

    ProcessManager runner;
    FFprobeWrapper ffprobe(runner); // never used: nothing is probed
    FileListProvider list(ffprobe);
    FileListProviderTestAccess::setFiles(list, syntheticEntries(count));

    double worstFirst = 0;
    double worstRepeat = 0;
    const QList<SortOption> options{SortOption::name,     SortOption::nameDesc,    SortOption::date,
                                    SortOption::dateDesc, SortOption::size,        SortOption::sizeDesc,
                                    SortOption::duration, SortOption::durationDesc};
    // The query is in upper case while the generated word is "clip", so the printed count also
    // shows how the search treats case.
    for (const QString &query : {QString(), QStringLiteral("CLIP")}) {
        for (SortOption option : options) {
            std::vector<double> first;
            std::vector<double> repeat;
            qsizetype shown = 0;
            for (int i = 0; i < kReads; ++i) {
                // Both setters run outside the timed calls, so their own cost is in neither
                // figure.
                list.setSearchQuery(query); // any change drops the kept view
                list.setSortOption(option);
                first.push_back(millis([&] { shown = list.filteredFiles().size(); }));
                // Nothing changes between the two reads, so this one measures the kept view.
                repeat.push_back(millis([&] { shown = list.filteredFiles().size(); }));
            }
            std::sort(first.begin(), first.end());
            std::sort(repeat.begin(), repeat.end());
            // With 20 sorted samples, index 10 is the upper of the two middle values, not their
            // average. The sort also puts the maximum in first.back(), which the table prints.
            const double firstMedian = first[kReads / 2];
            const double repeatMedian = repeat[kReads / 2];
            // Keeps the slowest median over the 16 pairs of query and sort order, so the summary
            // line speaks for the worst case and single outliers do not decide it.
            worstFirst = std::max(worstFirst, firstMedian);
            worstRepeat = std::max(worstRepeat, repeatMedian);
            std::printf("%-13s search %-6s %5lld shown: first read %.3f ms (max %.3f), repeat read %.4f ms\n",
                        qPrintable(label(option)), query.isEmpty() ? "none" : qPrintable(query),
                        static_cast<long long>(shown), firstMedian, first.back(), repeatMedian);
        }
    }
    std::printf("file list filter: %d entries, worst median first read %.3f ms, worst median repeat read %.4f ms "
                "(goal: under 10 ms per read)\n",
                count, worstFirst, worstRepeat);
    // The goal is only printed; missing it does not change the exit code.
    return 0;
}
