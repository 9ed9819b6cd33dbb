/*
 * Checks where PlatformPaths finds ffmpeg, ffprobe and yt-dlp, and which data, tools, temp and
 * cache folders it hands out. Tests place small stub programs in labelled folders of a temporary
 * tree, ask for a tool and compare the path returned. The lookups depend on process-wide state:
 * environment variables, the working folder, the program folder override and the cache of found
 * tools. That is why init() points all of these into a new tree before a test or table row, and
 * cleanup() resets the tool cache, the override, PATH and the working folder before the tree is
 * deleted.
 */
#include "base/platform/tool_search.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "engine/process/platform_paths.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Every test runs in a world of its own: a program folder, an APPDATA folder, a working
// folder and a PATH that holds only what the test puts there.
class TestPlatformPaths : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Taken once before the first test, because init() overwrites both for the whole process.
    QString m_savedCwd;
    QByteArray m_savedPath;

    // Usable only between init() and cleanup(), while m_root holds a folder; the tree has a new
    // path in each test.
    QString dir(const QString &name) const { return m_root->filePath(name); }

    // The place a label names: program tools subfolders, the data folder's tools, the
    // working folder's tools, or the PATH folder.
    QString placeFor(const QString &label) const
    {
        // Labels stay short so that table rows can be written before any temporary folder exists;
        // they become real paths only here.
        if (label == QLatin1String("prog/tools/ffmpeg"))
            return dir(QStringLiteral("prog/tools/ffmpeg"));
        if (label == QLatin1String("prog/tools/ytdlp"))
            return dir(QStringLiteral("prog/tools/ytdlp"));
        if (label == QLatin1String("prog/tools"))
            return dir(QStringLiteral("prog/tools"));
        if (label == QLatin1String("appdata/tools"))
            return dir(QStringLiteral("appdata/QuorvelPro/tools"));
        if (label == QLatin1String("xdg/tools"))
            return dir(QStringLiteral("xdg/QuorvelPro/tools"));
        if (label == QLatin1String("cwd/tools"))
            return dir(QStringLiteral("cwd/tools"));
        if (label == QLatin1String("path"))
            return dir(QStringLiteral("path"));
        // qFatal ends the process, so a mistyped label stops the run instead of quietly testing
        // some other folder, and no return value is needed.
        qFatal("unknown place %s", qPrintable(label));
    }

    // Creates the folder if needed, writes a stub under the platform's file name for the tool and
    // returns its full path, which tests use as the expected answer.
    QString put(const QString &label, const QString &tool) const
    {
        const QString folder = placeFor(label);
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + platform::executableFileName(tool);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        f.write("#!/bin/sh\nexit 0\n");
        // A newly written file has no execute permission on Unix, so it is added for the stub to
        // count as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return file;
    }

    // The lookups are coroutine tasks; waitForTask blocks until one is done and passes on its
    // result, so the tests can stay ordinary functions.
    static std::optional<QString> ffmpeg() { return waitForTask(PlatformPaths::getFFmpegPath()); }
    static std::optional<QString> ffprobe() { return waitForTask(PlatformPaths::getFFprobePath()); }
    static std::optional<QString> ytDlp() { return waitForTask(PlatformPaths::getYtDlpPath()); }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedCwd = QDir::currentPath();
        m_savedPath = qgetenv("PATH");
    }

    // Qt Test calls this before each table row as well as each plain test, so stubs from one row
    // can't be found by the next. It also sets APPDATA again after the tests that unset or
    // redirect it.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        for (const char *name : {"prog", "appdata", "cwd", "path", "xdg"})
            QDir().mkpath(dir(QString::fromLatin1(name)));
        platform::setProgramDirectoryOverride(dir(QStringLiteral("prog")));
        qputenv("APPDATA", dir(QStringLiteral("appdata")).toUtf8());
        qputenv("XDG_DATA_HOME", dir(QStringLiteral("xdg")).toUtf8());
        qputenv("PATH", dir(QStringLiteral("path")).toUtf8());
        QDir::setCurrent(dir(QStringLiteral("cwd")));
        // A path remembered from the previous tree would otherwise be returned although that tree
        // is gone.
        PlatformPaths::clearToolCache();
    }

    void cleanup()
    {
        // Leave the temporary tree before m_root.reset() deletes it; some systems, Windows among
        // them, refuse to remove a folder that is a process's working folder.
        QDir::setCurrent(m_savedCwd);
        qputenv("PATH", m_savedPath);
        platform::setProgramDirectoryOverride({});
        PlatformPaths::clearToolCache();
        m_root.reset();
    }

    void searchOrder_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("expected");

        // Without a file suffix, tools/ffmpeg cannot be both the subfolder and the program, so
        // the two places beside the program are tried in rows of their own.
        const QStringList rest{"appdata/tools", "cwd/tools", "path"};
        QTest::newRow("ffmpeg: subfolder beside the program first")
            << "ffmpeg" << QStringList{"prog/tools/ffmpeg"} + rest << "prog/tools/ffmpeg";
        QTest::newRow("ffmpeg: tools folder beside the program")
            << "ffmpeg" << QStringList{"prog/tools"} + rest << "prog/tools";
        // The list says where stubs are put, not the order of search: the subfolder is named last
        // here and still wins. No ffmpeg is placed, so its location can't decide the answer.
        QTest::newRow("ffprobe: subfolder before tools folder beside the program")
            << "ffprobe" << QStringList{"prog/tools", "prog/tools/ffmpeg"} << "prog/tools/ffmpeg";
        QTest::newRow("ffmpeg: data tools folder") << "ffmpeg" << rest << "appdata/tools";
        // A folder a terminal merely stands in never decides what runs.
        QTest::newRow("ffmpeg: a tools folder in the working folder is passed over")
            << "ffmpeg" << rest.mid(1) << "path";
        // An empty expected label stands for "not found".
        QTest::newRow("ffmpeg: only in the working folder's tools is not found")
            << "ffmpeg" << QStringList{"cwd/tools"} << "";
        // rest.mid(2) leaves only "path", so nothing earlier in the search can answer.
        QTest::newRow("ffmpeg: system path last") << "ffmpeg" << rest.mid(2) << "path";
        QTest::newRow("yt-dlp: ffmpeg subfolder before ytdlp subfolder")
            << "yt-dlp" << QStringList{"prog/tools/ytdlp", "prog/tools/ffmpeg", "prog/tools"} << "prog/tools/ffmpeg";
        QTest::newRow("yt-dlp: ytdlp subfolder before tools folder")
            << "yt-dlp" << QStringList{"prog/tools/ytdlp", "prog/tools"} << "prog/tools/ytdlp";
        QTest::newRow("ffmpeg never looks in the ytdlp subfolder")
            << "ffmpeg" << QStringList{"prog/tools/ytdlp", "path"} << "path";
        QTest::newRow("nothing anywhere") << "ffmpeg" << QStringList{} << "";
    }

    void searchOrder()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, places);
        QFETCH(QString, expected);
        // All stubs are in place before the single lookup, so the result shows precedence and not
        // which file was written first.
        for (const QString &place : places)
            put(place, tool);
        std::optional<QString> found;
        if (tool == QLatin1String("ffmpeg"))
            found = ffmpeg();
        else if (tool == QLatin1String("ffprobe"))
            found = ffprobe();
        else
            found = ytDlp();
        // Must return here, because placeFor() would abort on the empty label.
        if (expected.isEmpty()) {
            QCOMPARE(found, std::nullopt);
            return;
        }
        QVERIFY(found);
        // Both sides are cleaned so that separators or redundant parts in the returned path don't
        // cause a false mismatch.
        QCOMPARE(QDir::cleanPath(*found),
                 QDir::cleanPath(placeFor(expected) + QLatin1Char('/') + platform::executableFileName(tool)));
    }

    void aFolderNamedLikeTheToolIsNotATool()
    {
        // A folder sits at an early search place under the bare tool name; the lookup has to go
        // past it and reach the real file on PATH.
        QDir().mkpath(dir(QStringLiteral("prog/tools/ffmpeg/ffmpeg")));
        const QString real = put(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        QCOMPARE(ffmpeg(), std::optional<QString>(real));
    }

    void ffprobeIsTakenFromBesideFFmpeg()
    {
        put(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        const QString probe = put(QStringLiteral("path"), QStringLiteral("ffprobe"));
        put(QStringLiteral("cwd/tools"), QStringLiteral("ffprobe"));
        // Beside ffmpeg wins even over a local copy elsewhere.
        QCOMPARE(ffprobe(), std::optional<QString>(probe));
    }

    void ffprobeIsSearchedWhenMissingBesideFFmpeg()
    {
        // ffmpeg is found in prog/tools, but no ffprobe lies beside it, so the lookup falls back
        // to the ordinary search and reaches the data folder.
        put(QStringLiteral("prog/tools"), QStringLiteral("ffmpeg"));
        const QString probe = put(QStringLiteral("appdata/tools"), QStringLiteral("ffprobe"));
        QCOMPARE(ffprobe(), std::optional<QString>(probe));
    }

    void foundToolIsCachedUntilCleared()
    {
        const QString first = put(QStringLiteral("appdata/tools"), QStringLiteral("ffmpeg"));
        QCOMPARE(ffmpeg(), std::optional<QString>(first));
        // With the first file gone, a new search could only find the second, so getting the first
        // path back proves the answer came from memory.
        QVERIFY(QFile::remove(first));
        const QString second = put(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        for (int call = 0; call < 3; ++call) // deleted, but remembered, however often asked
            QCOMPARE(ffmpeg(), std::optional<QString>(first));
        // The remembered ffmpeg path points to appdata/tools, which has no ffprobe. The probe is
        // therefore found on PATH, and asking for it repeatedly must give the same answer.
        const QString probe = put(QStringLiteral("path"), QStringLiteral("ffprobe"));
        for (int call = 0; call < 3; ++call)
            QCOMPARE(ffprobe(), std::optional<QString>(probe));
        PlatformPaths::clearToolCache();
        QCOMPARE(ffmpeg(), std::optional<QString>(second));
    }

    void missingToolIsSearchedAgain()
    {
        // A miss is not remembered: the tool installed next is found without clearing the cache,
        // so a program that is running can pick up a new install.
        QCOMPARE(ffmpeg(), std::nullopt);
        const QString installed = put(QStringLiteral("appdata/tools"), QStringLiteral("ffmpeg"));
        QCOMPARE(ffmpeg(), std::optional<QString>(installed));
    }

    void availabilityTextForm()
    {
        const QString ff = put(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        const QString probe = put(QStringLiteral("path"), QStringLiteral("ffprobe"));
        const BinaryAvailability availability = waitForTask(PlatformPaths::checkBinaryAvailability());
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(availability, (BinaryAvailability{ff, probe, std::nullopt}));
        // Passing both paths in one arg() call fills the two places together, so a '%' sequence in
        // the first path is not replaced by the second.
        QCOMPARE(availability.toString(),
                 QStringLiteral("BinaryAvailability(ffmpeg: %1, ffprobe: %2, yt-dlp: not found)").arg(ff, probe));
    }

    void foldersUnderAppData()
    {
        // init() makes only the bare appdata folder, so the isDir checks below show that asking
        // for a folder also creates it.
        const QString tools = waitForTask(PlatformPaths::getToolsDirectory());
        const QString temp = waitForTask(PlatformPaths::getTempDirectory());
        QCOMPARE(tools, dir(QStringLiteral("appdata/QuorvelPro/tools")));
        QCOMPARE(temp, dir(QStringLiteral("appdata/QuorvelPro/temp")));
        QVERIFY(QFileInfo(tools).isDir());
        QVERIFY(QFileInfo(temp).isDir());
    }

    void foldersWithoutAppDataUseTheUserDataFolder()
    {
        qunsetenv("APPDATA");
        const QString appData = waitForTask(PlatformPaths::getAppDataDirectory());
        QCOMPARE(appData, dir(QStringLiteral("xdg/QuorvelPro")));
        QVERIFY(QFileInfo(appData).isDir());
        // If an unset APPDATA were used as an empty prefix, the folder would become a relative
        // path and land in the working folder.
        QVERIFY(!QFileInfo::exists(dir(QStringLiteral("cwd/QuorvelPro"))));
        const QString installed = put(QStringLiteral("xdg/tools"), QStringLiteral("ffmpeg"));
        QCOMPARE(ffmpeg(), std::optional<QString>(installed));
    }

    // Caches go to the per-user cache folder, not among the data; what an earlier version kept
    // in the data folder's cache is cleared away once.
    void cachesLiveInTheCacheFolder()
    {
        qunsetenv("APPDATA");
        qputenv("XDG_CACHE_HOME", dir(QStringLiteral("xdgcache")).toUtf8());
        const QString old = dir(QStringLiteral("xdg/QuorvelPro/cache/probe"));
        QDir().mkpath(old);
        QFile stale(old + QStringLiteral("/answer.json"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Closed before the cache lookup, since an open file can't be deleted on Windows and the
        // old folder would remain.
        stale.close();
        const QString cache = waitForTask(PlatformPaths::getCacheDirectory());
        QCOMPARE(cache, dir(QStringLiteral("xdgcache/QuorvelPro")));
        QVERIFY(QFileInfo(cache).isDir());
        QVERIFY(!QFileInfo::exists(dir(QStringLiteral("xdg/QuorvelPro/cache"))));
        QVERIFY(QFileInfo(dir(QStringLiteral("xdg/QuorvelPro"))).isDir()); // the data stay

        // With APPDATA (Windows, or a private home) the cache stays in the data folder.
        qputenv("APPDATA", dir(QStringLiteral("appdata")).toUtf8());
        // The same call now gives another folder although nothing was reset in between: the choice
        // follows the environment at the time of the call.
        QCOMPARE(waitForTask(PlatformPaths::getCacheDirectory()), dir(QStringLiteral("appdata/QuorvelPro/cache")));
    }

    void unusableDataFolderFailsFoldersButNotSearches()
    {
        QFile blocker(dir(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // APPDATA now names a plain file, so no folder can be made below it. Asking for the tools
        // folder throws, while a tool search must carry on to PATH without the data folder.
        qputenv("APPDATA", blocker.fileName().toUtf8());
        QVERIFY_THROWS_EXCEPTION(FileSystemException, waitForTask(PlatformPaths::getToolsDirectory()));
        const QString onPath = put(QStringLiteral("path"), QStringLiteral("ffmpeg"));
        QCOMPARE(ffmpeg(), std::optional<QString>(onPath));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPaths)
#include "tst_platform_paths.moc"
