/*
 * Exercises FileListProvider and FileItem against real media files and a real ffprobe, with
 * hand-made entries where only the list itself matters. The fixtures, the process runner and the
 * probe wrapper are built once before the first test and shared, while each test that needs a list
 * builds its own, so no list state passes between tests. The usual path is to start an add or a
 * refresh, look at the list while the returned task is pending, then run the task to its end and
 * look again. A spy on the changed signal counts notifications on the way. Tests with a _data
 * partner run once for each row.
 */
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "providers/file_list_provider.h"
#include "recording_ffprobe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Action = std::function<void(FileListProvider &)>;
using Groups = QList<QStringList>;

// QTest keeps row values in QVariant, so addColumn and QFETCH need these types declared to the
// meta-type system. Groups needs no such line, because Qt handles a QList of a known type by
// itself.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(SortOption)

// Lays out entries directly, for the cases where what matters is the list, not the probe.
struct FileListProviderTestAccess
{
    // Replaces the stored list without starting a probe, then runs the provider's own commit().
    // Call it before attaching a QSignalSpy, as selection() does, so that nothing the setup emits
    // is counted.
    static void setFiles(FileListProvider &provider, QList<FileItem> files)
    {
        provider.m_files = std::move(files);
        provider.commit();
    }
};

namespace {
// Builds a probe result holding just the keys that the sorts and totals read. The default
// creationTime is a null string and adds no metadata entry, which is how a file without a creation
// time is made; an empty but non-null string would still add one.
MediaInfo info(qint64 size, std::chrono::microseconds duration, const QString &creationTime = {})
{
    MediaInfo media;
    media.fileSize = size;
    media.duration = duration;
    if (!creationTime.isNull())
        media.metadata.append({QStringLiteral("creation_time"), creationTime});
    return media;
}

QStringList names(const QList<FileItem> &items)
{
    QStringList result;
    for (const FileItem &item : items)
        result.append(item.fileName());
    return result;
}

// Full paths tell apart entries that share a file name, so checks of the stored list use this,
// while checks of the sorted or filtered view mostly use names().
QStringList paths(const QList<FileItem> &items)
{
    QStringList result;
    for (const FileItem &item : items)
        result.append(item.path());
    return result;
}

// Entries without a probe result, in this order; ids are "id0", "id1", ...
QList<FileItem> plainEntries(const QStringList &entryPaths)
{
    QList<FileItem> items;
    for (qsizetype i = 0; i < entryPaths.size(); ++i)
        items.append(FileItem(QStringLiteral("id%1").arg(i), entryPaths[i]));
    return items;
}
} // namespace

// QTest creates one object of this class and runs its slots on it, so the members below live
// across tests. Tests only read the shared fixture files; one that changes or deletes a file takes
// a videoCopy() first.
class TestFileListProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The value APPDATA had before the run, put back in cleanupTestCase().
    QByteArray m_savedAppData;
    std::unique_ptr<MediaFixtures> m_media;
    QString m_video; // one second of video with audio
    QString m_audio; // one second of audio only
    QString m_text; // text named .mp4
    QString m_empty; // zero bytes
    // Declared before the wrapper that is built on it, so even without the explicit resets the
    // wrapper would be destroyed first.
    std::unique_ptr<ProcessManager> m_runner;
    std::unique_ptr<FFprobeWrapper> m_ffprobe;

    // A copy of the video under a name of its own, in a folder of its own, so a test may
    // change or delete it.
    QString videoCopy(const QString &name)
    {
        // currentTestFunction() gives the function name without the data row, so rows of one test
        // would share this folder. That is why an earlier file of the same name is removed first:
        // QFile::copy() refuses to overwrite.
        const QString folder = m_dir.filePath(QStringLiteral("copies/%1").arg(QTest::currentTestFunction()));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        QFile::remove(path);
        // QVERIFY cannot be used here, since on failure it returns without a value and this
        // function must return a path. qFatal ends the whole run instead.
        if (!QFile::copy(m_video, path))
            qFatal("cannot copy the video fixture");
        return path;
    }

private Q_SLOTS:
    // The order matters: APPDATA points into the temporary folder before the tool cache is cleared
    // and before the wrapper initializes, so tool lookups made from here on see the new value. The
    // media paths must also be set here, because the _data functions read them when they build
    // their rows.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedAppData = qgetenv("APPDATA");
        qputenv("APPDATA", m_dir.filePath(QStringLiteral("appdata")).toUtf8());
        PlatformPaths::clearToolCache();
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_video = m_media->videoWithAudio(QStringLiteral("video.mp4"), 1.0);
        m_audio = m_media->audioOnly(QStringLiteral("audio.m4a"), 1.0);
        m_text = m_media->textAsMp4();
        m_empty = m_media->zeroByte();
        m_runner = std::make_unique<ProcessManager>();
        m_ffprobe = std::make_unique<FFprobeWrapper>(*m_runner);
        waitForTask(m_ffprobe->initialize());
    }

    void cleanupTestCase()
    {
        // The wrapper was built on a reference to the runner, so it goes first.
        m_ffprobe.reset();
        m_runner.reset();
        qputenv("APPDATA", m_savedAppData);
    }

    // ---- FileItem ----

    void fileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unix") << QStringLiteral("/tmp/a.mp4") << QStringLiteral("a.mp4");
        QTest::newRow("mixed, slash last") << QStringLiteral("C:\\clips/c.mp4") << QStringLiteral("c.mp4");
        QTest::newRow("bare name") << QStringLiteral("a.mp4") << QStringLiteral("a.mp4");
        // The name is whatever follows the last separator, and here nothing follows it, so the
        // result is empty rather than "dir".
        QTest::newRow("trailing separator") << QStringLiteral("/tmp/dir/") << QString();
#ifdef Q_OS_WIN
        // On Windows both kinds of slash separate folders, and the last of either kind decides
        // where the name starts.
        QTest::newRow("windows") << QStringLiteral("C:\\clips\\a.mp4") << QStringLiteral("a.mp4");
        QTest::newRow("mixed, backslash last") << QStringLiteral("C:/clips\\b.mp4") << QStringLiteral("b.mp4");
        QTest::newRow("unc") << QStringLiteral("\\\\server\\share\\v.mkv") << QStringLiteral("v.mkv");
#else
        // A backslash is an ordinary character of a Linux file name: the name is shown whole.
        QTest::newRow("backslash in a name") << QStringLiteral("/tmp/a\\b.mp4") << QStringLiteral("a\\b.mp4");
        QTest::newRow("mixed, backslash last") << QStringLiteral("C:/clips\\b.mp4") << QStringLiteral("clips\\b.mp4");
#endif
    }

    // The id plays no part in the name, so any value will do.
    void fileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileItem(QStringLiteral("1"), path).fileName(), expected);
    }

    void copyWithDropsErrorUnlessGiven()
    {
        // Not selected and loading. Entries made without flags come out selected, so a copy that
        // fell back to the default instead of carrying the flag over would fail the isSelected()
        // check below.
        const FileItem failed(QStringLiteral("7"), QStringLiteral("/a.mp4"), info(5, 1s), false, true,
                              QStringLiteral("boom"));
        // Fields left out of the braces keep their old value, with error as the exception: it is
        // reset unless passed again. Code that wants to keep an error across a copy must therefore
        // name it.
        const FileItem copy = failed.copyWith({.isLoading = false});
        QCOMPARE(copy.id(), QStringLiteral("7"));
        QCOMPARE(copy.path(), QStringLiteral("/a.mp4"));
        QVERIFY(copy.mediaInfo());
        QCOMPARE(copy.mediaInfo()->fileSize, 5);
        QVERIFY(!copy.isSelected());
        QVERIFY(!copy.isLoading());
        QVERIFY(!copy.error());
        QCOMPARE(failed.error(), QStringLiteral("boom")); // the original is untouched
        QCOMPARE(failed.copyWith({.error = QStringLiteral("again")}).error(), QStringLiteral("again"));
    }

    // ---- adding and probing, with the real ffprobe ----

    void addFileListsThenProbes()
    {
        // The call to addFile() runs straight through to its first suspension, so the entry can be
        // checked before any event loop turns.
        FileListProvider list(*m_ffprobe);
        QSignalSpy spy(&list, &FileListProvider::changed);
        // The two clock readings enclose the synchronous part of addFile(), so the stamp inside
        // the id must lie between them, both ends included.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        auto task = list.addFile(m_video);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        // Listed at once, before the probe ends.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(list.files().size(), 1);
        const FileItem listed = list.files().first();
        QCOMPARE(listed.path(), m_video);
        QVERIFY(listed.isSelected());
        QVERIFY(listed.isLoading());
        QVERIFY(!listed.mediaInfo());
        QCOMPARE(list.loadingCount(), 1);
        // The stamp of the moment of adding, then the count of entries before it (0).
        QVERIFY(listed.id().endsWith(QLatin1Char('0')));
        // The count is a single digit here because the list was empty. An entry added at
        // 1700000000000 gets the id 17000000000000, and dropping the last character gives the
        // stamp back.
        const qint64 stamp = listed.id().chopped(1).toLongLong();
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(listed.id()));

        // A QCoro task can be moved but not copied, hence the std::move here and wherever a task
        // was first kept in a variable.
        waitForTask(std::move(task));
        // One notification for the listing and one for the result.
        QCOMPARE(spy.count(), 2);
        const FileItem probed = list.files().first();
        QCOMPARE(probed.id(), listed.id());
        QVERIFY(!probed.isLoading());
        QVERIFY(!probed.error());
        QVERIFY(probed.mediaInfo());
        QVERIFY(probed.isVideo());
        QVERIFY(!probed.isAudioOnly());
        QCOMPARE(list.loadingCount(), 0);
        QCOMPARE(list.totalFileSize(), QFileInfo(m_video).size());
        // A range, not an exact second: encoded streams end on frame boundaries, so the measured
        // length can differ a little from the one asked for.
        QVERIFY(list.totalDuration() > 900ms && list.totalDuration() < 1200ms);
    }

    // A batch is listed whole, in the order given, before any result; the probes run side by
    // side and each result lands on its own entry; a failing file stops none of the others.
    void addFilesListsAllThenProbesSideBySide()
    {
        // The unreadable text file sits between two good ones, so a failure that stopped the
        // batch, or a result stored at the wrong index, would show in the entries around it.
        FileListProvider list(*m_ffprobe);
        const QStringList batch{m_video, m_text, m_audio};
        QList<QStringList> seen; // the paths of each notification
        QList<int> loading;
        // The state is recorded inside the signal handler, because the steps in between can no
        // longer be seen once waitForTask() returns.
        connect(&list, &FileListProvider::changed, &list, [&] {
            seen.append(paths(list.files()));
            loading.append(list.loadingCount());
        });
        waitForTask(list.addFiles(batch));

        // Guards the first() calls that follow, which must not be made on an empty list.
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), batch);
        QCOMPARE(loading.first(), 3);
        // one notification for the listing, one for each result
        QCOMPARE(seen.size(), 4);
        QCOMPARE(loading.last(), 0);
        const QList<FileItem> files = list.files();
        QCOMPARE(paths(files), batch);
        // The ids end in 0, 1 and 2: each entry counts those listed before it, including the
        // earlier ones of its own batch.
        for (qsizetype i = 0; i < files.size(); ++i)
            QVERIFY(files[i].id().endsWith(QString::number(i)));
        QVERIFY(files[0].isVideo());
        QVERIFY(!files[1].mediaInfo());
        QVERIFY(files[1].error());
        QVERIFY(files[1].isSelected());
        QVERIFY(files[2].isAudioOnly());
        QVERIFY(!files[2].isVideo());
        // The failed entry has no probe result, so it adds nothing to either total.
        QCOMPARE(list.totalFileSize(), QFileInfo(m_video).size() + QFileInfo(m_audio).size());
        QCOMPARE(list.totalDuration(), files[0].mediaInfo()->duration + files[2].mediaInfo()->duration);
    }

    void skippedSilently_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("already listed") << m_video;
        QTest::newRow("folder") << m_media->folder();
        QTest::newRow("missing") << m_media->folder() + QStringLiteral("/nothing.mp4");
        QTest::newRow("empty path") << QString();
        // As text this differs from the path already listed, so the duplicate check does not catch
        // it. It has to be refused because it does not name a file.
        QTest::newRow("file followed by a slash") << m_video + QLatin1Char('/');
    }

    // The list starts with one probed entry, and the spy is attached only after that, so a count
    // of 0 belongs to the second addFile() alone. Comparing the id shows that the old entry was
    // kept, not replaced by a new one with the same path.
    void skippedSilently()
    {
        QFETCH(QString, path);
        FileListProvider list(*m_ffprobe);
        waitForTask(list.addFile(m_video));
        const QList<FileItem> before = list.files();
        QSignalSpy spy(&list, &FileListProvider::changed);
        waitForTask(list.addFile(path));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(list.files().size(), 1);
        QCOMPARE(list.files().first().id(), before.first().id());
    }

    // The duplicate check compares the text, not the file: another spelling is another entry.
    void otherSpellingIsAnotherEntry_data()
    {
        QTest::addColumn<QString>("spelling");
        const QString folder = QFileInfo(m_video).path();
        QTest::newRow("dot segment") << folder + QStringLiteral("/./video.mp4");
        QTest::newRow("double slash") << folder + QStringLiteral("//video.mp4");
        QTest::newRow("relative") << QDir::current().relativeFilePath(m_video);
    }

    // Both spellings go in as one batch, so the check also covers entries that are listed in the
    // same call. The second entry having a probe result shows that its path was passed on in a
    // form that still reaches the file.
    void otherSpellingIsAnotherEntry()
    {
        QFETCH(QString, spelling);
        FileListProvider list(*m_ffprobe);
        waitForTask(list.addFiles({m_video, spelling}));
        QCOMPARE(paths(list.files()), (QStringList{m_video, spelling}));
        QVERIFY(list.files().at(1).mediaInfo());
    }

    void probeFailureBecomesErrorText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("text named .mp4") << m_text;
        QTest::newRow("zero bytes") << m_empty;
    }

    // The failure ends up as text on the entry and not as an exception to the caller. The entry
    // stays in the list and stays selected, so the user can see it and remove it.
    void probeFailureBecomesErrorText()
    {
        QFETCH(QString, path);
        FileListProvider list(*m_ffprobe);
        QSignalSpy spy(&list, &FileListProvider::changed);
        waitForTask(list.addFile(path)); // must not throw
        QCOMPARE(spy.count(), 2);
        const FileItem item = list.files().first();
        // The cause a person reads, FFprobe's own words under it; no class name.
        QCOMPARE(item.error().value_or(QString()),
                 QStringLiteral("미디어 파일로 읽을 수 없습니다. 손상되었거나 지원하지 않는 형식입니다. 다른 파일을 "
                                "선택하세요.\nFailed to probe file: Exit code: 1"));
        QVERIFY(!item.isLoading());
        QVERIFY(!item.mediaInfo());
        QVERIFY(item.isSelected());
        // The text file has bytes on disk, yet the total is 0, because sizes are summed from probe
        // results and not from the file system.
        QCOMPARE(list.totalFileSize(), 0);
    }

    // ready -> probing -> failed (keeping the old result) -> probing -> ready
    void refreshMediaInfoCycle()
    {
        // The file behind this path is replaced twice, so the test needs its own copy.
        const QString path = videoCopy(QStringLiteral("changing.mp4"));
        FileListProvider list(*m_ffprobe);
        waitForTask(list.addFile(path));
        const QString id = list.files().first().id();
        const auto firstDuration = list.files().first().mediaInfo()->duration;

        // The old file must go first, because QFile::copy() does not overwrite and would return
        // false.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(m_text, path));
        // Attached after the first add has finished, so the count is 1 when the refresh starts and
        // 2 when it ends.
        QSignalSpy spy(&list, &FileListProvider::changed);
        auto failing = list.refreshMediaInfo(id);
        QCOMPARE(spy.count(), 1);
        QVERIFY(list.files().first().isLoading());
        waitForTask(std::move(failing));
        QCOMPARE(spy.count(), 2);
        FileItem item = list.files().first();
        QVERIFY(!item.isLoading());
        QVERIFY(item.error());
        QVERIFY(item.mediaInfo()); // the earlier result stays
        QCOMPARE(item.mediaInfo()->duration, firstDuration);

        QVERIFY(QFile::remove(path));
        // Audio takes the place of video under the same path, so isAudioOnly() at the end can be
        // true only if the new result replaced the one kept through the failure.
        QVERIFY(QFile::copy(m_audio, path));
        auto succeeding = list.refreshMediaInfo(id);
        QVERIFY(!list.files().first().error()); // cleared as the probe starts
        QVERIFY(list.files().first().isLoading());
        waitForTask(std::move(succeeding));
        item = list.files().first();
        QCOMPARE(item.id(), id);
        QVERIFY(!item.error());
        QVERIFY(item.isAudioOnly());
    }

    // A probe that ends after its entry has gone changes nothing and notifies nobody.
    void resultForGoneEntryIsDropped_data()
    {
        QTest::addColumn<bool>("whileRefreshing");
        QTest::addColumn<Action>("removal");
        // The id is looked up when the action runs, since it contains the time of adding and
        // cannot be known while the rows are built.
        const Action byId = [](FileListProvider &list) { list.removeFile(list.files().first().id()); };
        const Action clear = [](FileListProvider &list) { list.clearFiles(); };
        const Action selected = [](FileListProvider &list) { list.removeSelectedFiles(); };
        QTest::newRow("removeFile while adding") << false << byId;
        QTest::newRow("clearFiles while adding") << false << clear;
        QTest::newRow("removeSelectedFiles while adding") << false << selected;
        QTest::newRow("removeFile while refreshing") << true << byId;
        QTest::newRow("clearFiles while refreshing") << true << clear;
    }

    void resultForGoneEntryIsDropped()
    {
        QFETCH(bool, whileRefreshing);
        QFETCH(Action, removal);
        FileListProvider list(*m_ffprobe);
        // One variable holds whichever probe is still running when the removal happens: the add
        // itself or, once that has finished, a refresh.
        QCoro::Task<> probe = list.addFile(m_video);
        if (whileRefreshing) {
            waitForTask(std::move(probe));
            probe = list.refreshMediaInfo(list.files().first().id());
        }
        QVERIFY(list.files().first().isLoading());
        // The spy starts after the probe does, so the removal is the one notification expected.
        // The count is read again after the task ends, which is when a late result would have
        // raised it to 2.
        QSignalSpy spy(&list, &FileListProvider::changed);
        removal(list);
        QCOMPARE(spy.count(), 1);
        waitForTask(std::move(probe));
        QCOMPARE(spy.count(), 1);
        QVERIFY(list.files().isEmpty());
    }

    // A late result lands on the entry as it is then: a selection change made meanwhile stays.
    void selectionChangeDuringProbeIsKept()
    {
        // The entry is listed as selected and switched off while its probe runs. If the result
        // were written over a copy taken at listing time, the entry would come back selected.
        FileListProvider list(*m_ffprobe);
        auto task = list.addFile(m_video);
        list.toggleSelection(list.files().first().id());
        waitForTask(std::move(task));
        const FileItem item = list.files().first();
        QVERIFY(item.mediaInfo());
        QVERIFY(!item.isSelected());
    }

    // Clearing the list withdraws the whole batch: no result lands and nothing is announced
    // after the clearing; the search query and sort option outlive it.
    void clearFilesDuringBatch()
    {
        const QString a = videoCopy(QStringLiteral("a.mp4"));
        const QString b = videoCopy(QStringLiteral("b.mp4"));
        const QString c = videoCopy(QStringLiteral("c.mp4"));
        FileListProvider list(*m_ffprobe);
        // Both setters come before the spy because they notify too. The upper-case query also
        // relies on the search ignoring case to match c.mp4.
        list.setSearchQuery(QStringLiteral("C"));
        list.setSortOption(SortOption::nameDesc);
        QSignalSpy spy(&list, &FileListProvider::changed);
        auto batch = list.addFiles({a, b, c});
        QCOMPARE(paths(list.files()), (QStringList{a, b, c}));
        list.clearFiles();
        // Waiting still matters although the list is empty: it gives a result that was not
        // withdrawn the chance to land and be counted.
        waitForTask(std::move(batch));

        QVERIFY(list.files().isEmpty());
        QCOMPARE(spy.count(), 2); // listed, cleared
        QCOMPARE(list.searchQuery(), QStringLiteral("C"));
        QCOMPARE(list.sortOption(), SortOption::nameDesc);
        // Adding a and c again shows the kept query at work: two files are listed, and only c.mp4
        // passes the filter.
        waitForTask(list.addFiles({a, c}));
        QCOMPARE(names(list.filteredFiles()), QStringList{QStringLiteral("c.mp4")});
    }

    // With one probe at a time, the files start in the order given; a file removed while it
    // waits is never probed, and the others still come.
    void removedFileIsNeverProbed()
    {
        const QString a = videoCopy(QStringLiteral("a.mp4"));
        const QString b = videoCopy(QStringLiteral("b.mp4"));
        const QString c = videoCopy(QStringLiteral("c.mp4"));
        const QString d = videoCopy(QStringLiteral("d.mp4"));
        // Declared before the runner and the wrapper, so it outlives both. This test has a wrapper
        // of its own because the limit of one probe set below would otherwise stay on the shared
        // one.
        RecordingFFprobe ffprobe;
        ProcessManager runner;
        FFprobeWrapper wrapper(runner);
        wrapper.setMaxConcurrentProbes(1);
        FileListProvider list(wrapper);
        auto batch = list.addFiles({a, b, c, d});
        // Both removals happen before any event loop turns, so only the first file can have
        // started. Removing index 1 takes b and leaves a, c, d, which puts d at index 2 for the
        // next line.
        list.removeFile(list.files().at(1).id());
        list.removeFile(list.files().at(2).id()); // d, now third
        waitForTask(std::move(batch));

        QCOMPARE(ffprobe.started(), (QStringList{a, c}));
        QCOMPARE(paths(list.files()), (QStringList{a, c}));
        for (const FileItem &item : list.files())
            QVERIFY2(item.mediaInfo() && !item.isLoading() && !item.error(), qPrintable(item.path()));
        QCOMPARE(wrapper.runningProbes(), 0);

        // A list that goes away withdraws what still waits.
        const QString e = videoCopy(QStringLiteral("e.mp4"));
        const QString f = videoCopy(QStringLiteral("f.mp4"));
        auto gone = std::make_unique<FileListProvider>(wrapper);
        auto late = gone->addFiles({e, f});
        // The list is destroyed while its batch is still pending, so the task has to reach its end
        // without the provider.
        gone.reset();
        waitForTask(std::move(late));
        // The probe of e had already started and may outlast the task, so its end is waited for
        // here instead of being checked once.
        QTRY_COMPARE(wrapper.runningProbes(), 0);
        // The record covers the whole test, so a and c from the first half come before e. The file
        // f was still waiting when its list went away and must not appear.
        QCOMPARE(ffprobe.started(), (QStringList{a, c, e}));
    }

    // A drop while a batch is probing runs beside it; the duplicate check at the listing keeps
    // every path listed once.
    void secondBatchWhileFirstRuns()
    {
        // The path b is in both batches. The second call finds it listed, though still probing,
        // and adds only c, so b gets its result from the first batch.
        const QString a = videoCopy(QStringLiteral("a.mp4"));
        const QString b = videoCopy(QStringLiteral("b.mp4"));
        const QString c = videoCopy(QStringLiteral("c.mp4"));
        FileListProvider list(*m_ffprobe);
        auto first = list.addFiles({a, b});
        auto second = list.addFiles({b, c});
        QCOMPARE(paths(list.files()), (QStringList{a, b, c}));
        waitForTask(std::move(first));
        waitForTask(std::move(second));

        QCOMPARE(paths(list.files()), (QStringList{a, b, c}));
        for (const FileItem &item : list.files()) {
            QVERIFY2(item.mediaInfo() && !item.isLoading() && !item.error(), qPrintable(item.path()));
        }
    }

    // With the size order, files still probing and files whose probe failed come first.
    void unprobedFilesOrderBySize()
    {
        FileListProvider list(*m_ffprobe);
        waitForTask(list.addFiles({m_video, m_text}));
        // Not awaited yet, so three states are present at once: a probed video, a failed text file
        // and an audio file still probing. Only the video has a size, so it comes last in
        // ascending and first in descending order.
        auto probing = list.addFile(m_audio);
        list.setSortOption(SortOption::size);
        QCOMPARE(names(list.filteredFiles()).last(), QFileInfo(m_video).fileName());
        list.setSortOption(SortOption::sizeDesc);
        QCOMPARE(names(list.filteredFiles()).first(), QFileInfo(m_video).fileName());
        waitForTask(std::move(probing));
        // The view follows the probe result: the audio file is smaller than the video.
        QCOMPARE(
            names(list.filteredFiles()),
            (QStringList{QFileInfo(m_video).fileName(), QFileInfo(m_audio).fileName(), QFileInfo(m_text).fileName()}));
    }

    // ---- notifications ----

    void notifications_data()
    {
        // The counts fix which calls notify even when they change nothing. For an unknown id
        // removeFile() still notifies once, while toggleSelection() and refreshMediaInfo() stay
        // silent; callers that react to the signal may depend on either.
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("removeFile unknown id")
            << Action([](FileListProvider &l) { l.removeFile(QStringLiteral("x")); }) << 1;
        QTest::newRow("toggleSelection unknown id")
            << Action([](FileListProvider &l) { l.toggleSelection(QStringLiteral("x")); }) << 0;
        QTest::newRow("refreshMediaInfo unknown id")
            << Action([](FileListProvider &l) { waitForTask(l.refreshMediaInfo(QStringLiteral("x"))); }) << 0;
        QTest::newRow("selectAll empty") << Action([](FileListProvider &l) { l.selectAll(); }) << 1;
        QTest::newRow("deselectAll empty") << Action([](FileListProvider &l) { l.deselectAll(); }) << 1;
        QTest::newRow("invertSelection empty") << Action([](FileListProvider &l) { l.invertSelection(); }) << 1;
        QTest::newRow("removeSelectedFiles empty") << Action([](FileListProvider &l) { l.removeSelectedFiles(); }) << 1;
        QTest::newRow("clearFiles empty") << Action([](FileListProvider &l) { l.clearFiles(); }) << 1;
        QTest::newRow("same sort option")
            << Action([](FileListProvider &l) { l.setSortOption(SortOption::name); }) << 1;
        QTest::newRow("same search query") << Action([](FileListProvider &l) { l.setSearchQuery(QString()); }) << 1;
    }

    void notifications()
    {
        QFETCH(Action, action);
        QFETCH(int, expected);
        FileListProvider list(*m_ffprobe);
        QSignalSpy spy(&list, &FileListProvider::changed);
        action(list);
        QCOMPARE(spy.count(), expected);
        // The list is still empty here, and an empty list does not count as all selected.
        QVERIFY(!list.isAllSelected());
    }

    // ---- selection ----

    // Entries: a (selected, probed), b (not selected, probing), c (selected, failed).
    void selection_data()
    {
        // One digit for each entry in list order, 1 for selected. The start is 101, so inverting
        // gives 010, toggling a gives 001 and toggling c gives 100. An entry whose flag is
        // rewritten loses its error, so the error of c survives only in the row that touches a
        // alone.
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("errorKept");
        QTest::newRow("selectAll") << Action([](FileListProvider &l) { l.selectAll(); }) << "111" << false;
        QTest::newRow("deselectAll") << Action([](FileListProvider &l) { l.deselectAll(); }) << "000" << false;
        QTest::newRow("invertSelection") << Action([](FileListProvider &l) { l.invertSelection(); }) << "010" << false;
        QTest::newRow("toggle a") << Action([](FileListProvider &l) { l.toggleSelection(QStringLiteral("id0")); })
                                  << "001" << true;
        QTest::newRow("toggle failed c") << Action([](FileListProvider &l) {
            l.toggleSelection(QStringLiteral("id2"));
        }) << "100" << false;
    }

    void selection()
    {
        QFETCH(Action, action);
        QFETCH(QString, flags);
        QFETCH(bool, errorKept);
        FileListProvider list(*m_ffprobe);
        FileListProviderTestAccess::setFiles(
            list,
            {FileItem(QStringLiteral("id0"), QStringLiteral("/m/a.mp4"), info(10, 1s), true, false),
             FileItem(QStringLiteral("id1"), QStringLiteral("/m/b.mp4"), std::nullopt, false, true),
             FileItem(QStringLiteral("id2"), QStringLiteral("/m/c.mp4"), std::nullopt, true, false,
                      QStringLiteral("FFprobeException: Failed to probe file"))});
        QSignalSpy spy(&list, &FileListProvider::changed);
        action(list);
        QCOMPARE(spy.count(), 1);

        const QList<FileItem> files = list.files();
        QString actual;
        // Built from the flags of the entries themselves, then used to check that the separate
        // selection getters agree with them.
        QStringList selectedPaths;
        for (const FileItem &item : files) {
            actual += item.isSelected() ? QLatin1Char('1') : QLatin1Char('0');
            if (item.isSelected())
                selectedPaths.append(item.path());
        }
        QCOMPARE(actual, flags);
        QCOMPARE(list.selectedFilePaths(), selectedPaths);
        QCOMPARE(paths(list.selectedFiles()), selectedPaths);
        QCOMPARE(list.selectedCount(), selectedPaths.size());
        QCOMPARE(list.isAllSelected(), flags == QStringLiteral("111"));
        // The provider rewrites entries through copies, and a copy drops the error unless it is
        // given again.
        QCOMPARE(files[2].error().has_value(), errorKept);
        // Everything but the flag (and the error) stays.
        QCOMPARE(files[0].mediaInfo()->fileSize, 10);
        QVERIFY(files[1].isLoading());
        QCOMPARE(list.loadingCount(), 1);
    }

    void removeSelectedFilesKeepsTheRest()
    {
        FileListProvider list(*m_ffprobe);
        FileListProviderTestAccess::setFiles(list, plainEntries({"/a.mp4", "/b.mp4", "/c.mp4"}));
        // The entries start selected, so this one toggle leaves b as the only entry that is not,
        // and the removal takes a and c.
        list.toggleSelection(QStringLiteral("id1"));
        list.removeSelectedFiles();
        QCOMPARE(paths(list.files()), QStringList{QStringLiteral("/b.mp4")});
        QCOMPARE(list.selectedCount(), 0);
        QVERIFY(!list.isAllSelected());
    }

    // A repeated id (removal and addition within one millisecond): removeFile takes every such
    // entry, toggleSelection only the first.
    void repeatedIds()
    {
        FileListProvider list(*m_ffprobe);
        QList<FileItem> files = plainEntries({"/a.mp4", "/b.mp4", "/c.mp4"});
        // Such ids can arise because an id is the time followed by the number of entries. Two
        // files added at time T get T0 and T1; remove the first, add another within the same
        // millisecond, and the count is 1 again, giving a second T1.
        files[2] = FileItem(QStringLiteral("id0"), QStringLiteral("/c.mp4"));
        FileListProviderTestAccess::setFiles(list, files);
        list.toggleSelection(QStringLiteral("id0"));
        QCOMPARE(list.selectedFilePaths(), (QStringList{QStringLiteral("/b.mp4"), QStringLiteral("/c.mp4")}));
        list.removeFile(QStringLiteral("id0"));
        QCOMPARE(paths(list.files()), QStringList{QStringLiteral("/b.mp4")});
    }

    // ---- the list view ----

    void search_data()
    {
        // Expected names are in list order, which search() makes the view keep.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty shows all") << QString() << QStringList{"clip.mp4",      "a.mp4",    "my clip.MOV",
                                                                     "여름 영상.mkv", "Café.mp4", "b.mp4"};
        QTest::newRow("case-insensitive") << "MP4" << QStringList{"clip.mp4", "a.mp4", "Café.mp4", "b.mp4"};
        // The text "clips" appears in two folders but in no file name; clip.mp4 lacks the s.
        QTest::newRow("folder not searched") << "clips" << QStringList{};
        QTest::newRow("separator not searched") << "\\" << QStringList{};
        QTest::newRow("space kept") << " " << QStringList{"my clip.MOV", "여름 영상.mkv"};
        // The query is not trimmed: with its space it matches "my clip.MOV" but not "clip.mp4",
        // which trimming would let in.
        QTest::newRow("leading space kept") << " clip" << QStringList{"my clip.MOV"};
        QTest::newRow("non-ASCII case") << "CAFÉ" << QStringList{"Café.mp4"};
        QTest::newRow("Korean") << "영상" << QStringList{"여름 영상.mkv"};
        QTest::newRow("media info not searched") << "h264" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        FileListProvider list(*m_ffprobe);
        QList<FileItem> files = plainEntries(
            {"/home/u/clip.mp4", "/clips/a.mp4", "/clips/my clip.MOV", "/v/여름 영상.mkv", "/v/Café.mp4", "/v/b.mp4"});
        // The last entry gets a size of 1, and entries without a result sort before it, so it
        // stays at the end where it already was. The other five tie, and the sort must leave ties
        // in list order for the expected lists to hold.
        MediaInfo h264 = info(1, 1s);
        h264.formatName = QStringLiteral("h264");
        files[5] = files[5].copyWith({.mediaInfo = h264});
        FileListProviderTestAccess::setFiles(list, files);
        list.setSortOption(SortOption::size); // all keys tie but one, so the order is the list's
        list.setSearchQuery(query);
        QCOMPARE(list.searchQuery(), query);
        QCOMPARE(names(list.filteredFiles()), expected);
        QCOMPARE(list.files().size(), 6); // the stored list is never filtered
    }

    // Expected views as groups of equal keys, in order; within a group any order will do.
    void sort_data()
    {
        QTest::addColumn<SortOption>("option");
        QTest::addColumn<Groups>("expected");
        // Keys of the entries made in sort():
        //   name        size  duration  creation_time
        //   b.mp4       300   2.5 s     "2024-01-02T10:00:00.000000Z"
        //   A.mp4       100   3 s       "2024-01-02 11:00:00"   (sorts first as text, last as a date)
        //   10.mp4      200   1 s       none
        //   9.mp4       not probed yet
        //   ~x.mp4      probe failed
        //   Ｚ.mp4      50    0.5 s     "1999"                 (fullwidth letter, above surrogates)
        //   😀.mp4      400   4 s       "2030"                  (surrogate pair)
        const Groups name{{"10.mp4"}, {"9.mp4"}, {"A.mp4"}, {"b.mp4"}, {"~x.mp4"}, {"😀.mp4"}, {"Ｚ.mp4"}};
        // A missing creation time sorts as the lowest key, whether the file was probed without
        // one, is still probing or failed. The two 2024 values are equal up to the tenth
        // character; then a space comes before the letter T, which puts A.mp4 first although its
        // time is an hour later.
        const Groups date{{"10.mp4", "9.mp4", "~x.mp4"}, {"Ｚ.mp4"}, {"A.mp4"}, {"b.mp4"}, {"😀.mp4"}};
        const Groups size{{"9.mp4", "~x.mp4"}, {"Ｚ.mp4"}, {"A.mp4"}, {"10.mp4"}, {"b.mp4"}, {"😀.mp4"}};
        // Size and duration rank A.mp4 and 10.mp4 in opposite ways (100 bytes and 3 s against 200
        // bytes and 1 s), so sorting by the wrong one of the two keys would fail.
        const Groups duration{{"9.mp4", "~x.mp4"}, {"Ｚ.mp4"}, {"10.mp4"}, {"b.mp4"}, {"A.mp4"}, {"😀.mp4"}};
        // Turns round the order of the groups and leaves each group as it is, which is enough
        // because sort() ignores the order inside a group.
        const auto reversed = [](Groups groups) {
            std::reverse(groups.begin(), groups.end());
            return groups;
        };
        // Names compare as text, not as numbers, so 10 comes before 9. The emoji comes before the
        // fullwidth letter because UTF-16 units are compared: its first surrogate is D83D, below
        // FF3A, although its code point is the higher one.
        QTest::newRow("name") << SortOption::name << name;
        QTest::newRow("nameDesc") << SortOption::nameDesc << reversed(name);
        QTest::newRow("date") << SortOption::date << date;
        QTest::newRow("dateDesc") << SortOption::dateDesc << reversed(date);
        QTest::newRow("size") << SortOption::size << size;
        QTest::newRow("sizeDesc") << SortOption::sizeDesc << reversed(size);
        QTest::newRow("duration") << SortOption::duration << duration;
        QTest::newRow("durationDesc") << SortOption::durationDesc << reversed(duration);
    }

    void sort()
    {
        QFETCH(SortOption, option);
        QFETCH(Groups, expected);
        QList<FileItem> files = plainEntries(
            {"/s/b.mp4", "/s/A.mp4", "/s/10.mp4", "/s/9.mp4", "/s/~x.mp4", "/s/Ｚ.mp4", "/s/😀.mp4"});
        files[0] = files[0].copyWith({.mediaInfo = info(300, 2500ms, QStringLiteral("2024-01-02T10:00:00.000000Z"))});
        files[1] = files[1].copyWith({.mediaInfo = info(100, 3s, QStringLiteral("2024-01-02 11:00:00"))});
        files[2] = files[2].copyWith({.mediaInfo = info(200, 1s)});
        // This entry and the next have no probe result, one because it is loading and one because
        // it failed. They must share the lowest place in the date, size and duration orders.
        files[3] = files[3].copyWith({.isLoading = true});
        files[4] = files[4].copyWith({.error = QStringLiteral("failed")});
        files[5] = files[5].copyWith({.mediaInfo = info(50, 500ms, QStringLiteral("1999"))});
        files[6] = files[6].copyWith({.mediaInfo = info(400, 4s, QStringLiteral("2030"))});

        FileListProvider list(*m_ffprobe);
        FileListProviderTestAccess::setFiles(list, files);
        list.setSortOption(option);
        const QStringList actual = names(list.filteredFiles());
        QStringList flat;
        qsizetype at = 0;
        // Each group takes as many names from the view as it has members, and both sides are
        // sorted before comparing, so ties may come in any order. For the date order the first
        // group covers positions 0 to 2 and the next starts at 3.
        for (const QStringList &group : expected) {
            QStringList got = actual.mid(at, group.size());
            QStringList want = group;
            got.sort();
            want.sort();
            QVERIFY2(got == want, qPrintable(QStringLiteral("got %1").arg(actual.join(QStringLiteral(", ")))));
            at += group.size();
        }
        // Catches names in the view beyond the last expected group, which the loop would not look
        // at.
        QCOMPARE(at, actual.size());
        QCOMPARE(paths(list.files()), paths(files)); // the stored order stays
    }

    // The view is kept between reads; every kind of change must show in the next read.
    void viewFollowsEveryChange()
    {
        // Each read below fills the kept view before the next change, so a change that failed to
        // invalidate it would return the old names here.
        FileListProvider list(*m_ffprobe);
        FileListProviderTestAccess::setFiles(list, plainEntries({"/a.mp4", "/b.mp4", "/c.mp4"}));
        QCOMPARE(names(list.filteredFiles()), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        list.setSortOption(SortOption::nameDesc);
        QCOMPARE(names(list.filteredFiles()), (QStringList{"c.mp4", "b.mp4", "a.mp4"}));
        list.setSearchQuery(QStringLiteral("b"));
        QCOMPARE(names(list.filteredFiles()), (QStringList{"b.mp4"}));
        list.toggleSelection(QStringLiteral("id1"));
        // The toggle alters neither the order nor the match, only the entry, so a view that kept
        // its old copies would still show b as selected.
        QVERIFY(!list.filteredFiles().first().isSelected());
        list.removeFile(QStringLiteral("id1"));
        QVERIFY(list.filteredFiles().isEmpty());
        // Must come before the next two steps. With the query "b" still set, the view would be
        // empty whether or not clearFiles() worked, and late.mp4 would be filtered out.
        list.setSearchQuery(QString());
        list.clearFiles();
        QVERIFY(list.filteredFiles().isEmpty());
        const QString path = videoCopy(QStringLiteral("late.mp4"));
        auto task = list.addFile(path);
        // The entry must show in the view while its probe is still running, and without a result.
        QCOMPARE(list.filteredFiles().size(), 1);
        QVERIFY(!list.filteredFiles().first().mediaInfo());
        waitForTask(std::move(task));
        QVERIFY(list.filteredFiles().first().mediaInfo()); // the probe result too
    }
};

// Runs the tests under a QCoreApplication, which supplies the event handling that the processes
// and tasks need without requiring a display. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileListProvider)
#include "tst_file_list_provider.moc"
