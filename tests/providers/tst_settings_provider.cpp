/*
 * Checks how SettingsProvider loads, corrects, saves and announces the program's settings, and how
 * it records a search for external tools. Every test gets an empty store in a temporary folder.
 * The helpers turn both sides into one text form: snapshot reads the provider, stored reads the
 * file, defaults gives the untouched state, and apply goes the other way and calls the setter for
 * a key. Most tests plant a file or apply a value and then compare whole maps. ToolWorld narrows
 * the tool search to a folder the test controls and restores the environment afterwards.
 */
#include "base/platform/tool_search.h"
#include "base/support/wait_for_task.h"
#include "engine/process/platform_paths.h"
#include "providers/settings_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// The two keys that can be missing from the store. They are named here because the absent case is
// handled apart from the other keys.
const QString kOutputDirectory = QStringLiteral("defaultOutputDirectory");
const QString kFFmpegPath = QStringLiteral("customFFmpegPath");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Every property in the form the store keeps it: integers and indices as decimal text,
// booleans as "true"/"false", paths as given, an absent path without an entry. Comparing
// whole snapshots shows a property that moved when it should not have.
QVariantMap snapshot(const SettingsProvider &p)
{
    QVariantMap m;
    m.insert(QStringLiteral("themeMode"), QString::number(static_cast<int>(p.themeMode())));
    m.insert(QStringLiteral("locale"), p.locale());
    m.insert(QStringLiteral("useGpuAccel"), flag(p.useGpuAccel()));
    m.insert(QStringLiteral("preferredHwAccel"), QString::number(enumIndex(p.preferredHwAccel())));
    m.insert(QStringLiteral("maxConcurrentTasks"), QString::number(p.maxConcurrentTasks()));
    // An absent path adds no key, not an empty text, so the map equals that of a store without the
    // entry.
    if (p.defaultOutputDirectory())
        m.insert(kOutputDirectory, *p.defaultOutputDirectory());
    if (p.customFFmpegPath())
        m.insert(kFFmpegPath, *p.customFFmpegPath());
    m.insert(QStringLiteral("notifyOnComplete"), flag(p.notifyOnComplete()));
    m.insert(QStringLiteral("soundOnComplete"), flag(p.soundOnComplete()));
    m.insert(QStringLiteral("openFolderOnComplete"), flag(p.openFolderOnComplete()));
    m.insert(QStringLiteral("defaultVideoCodec"), QString::number(enumIndex(p.defaultVideoCodec())));
    m.insert(QStringLiteral("defaultAudioCodec"), QString::number(enumIndex(p.defaultAudioCodec())));
    m.insert(QStringLiteral("defaultContainerFormat"), QString::number(enumIndex(p.defaultContainerFormat())));
    m.insert(QStringLiteral("defaultCrf"), QString::number(p.defaultCrf()));
    m.insert(QStringLiteral("defaultEncodingPreset"), QString::number(enumIndex(p.defaultEncodingPreset())));
    m.insert(QStringLiteral("defaultTwoPass"), flag(p.defaultTwoPass()));
    return m;
}

// A store that has never been saved, written out: every key but the two absent paths.
QVariantMap defaults()
{
    // The values are texts because snapshot and stored both yield text. A default changed in the
    // provider has to be changed here too, and a new property needs a line here, in snapshot and
    // in apply.
    return {
        {QStringLiteral("themeMode"), QStringLiteral("0")},
        {QStringLiteral("locale"), QStringLiteral("ko")},
        {QStringLiteral("useGpuAccel"), QStringLiteral("true")},
        {QStringLiteral("preferredHwAccel"), QStringLiteral("0")},
        {QStringLiteral("maxConcurrentTasks"), QStringLiteral("1")},
        {QStringLiteral("notifyOnComplete"), QStringLiteral("true")},
        {QStringLiteral("soundOnComplete"), QStringLiteral("true")},
        {QStringLiteral("openFolderOnComplete"), QStringLiteral("false")},
        {QStringLiteral("defaultVideoCodec"), QStringLiteral("0")},
        {QStringLiteral("defaultAudioCodec"), QStringLiteral("0")},
        {QStringLiteral("defaultContainerFormat"), QStringLiteral("0")},
        {QStringLiteral("defaultCrf"), QStringLiteral("23")},
        {QStringLiteral("defaultEncodingPreset"), QStringLiteral("5")},
        {QStringLiteral("defaultTwoPass"), QStringLiteral("false")},
    };
}

// Calls the setter of one key with a value in snapshot form; an invalid value is "absent".
QCoro::Task<> apply(SettingsProvider &p, const QString &key, const QVariant &value)
{
    // Both conversions are made whatever the key is. Text that is no number gives 0 and anything
    // but "true" gives false, which does no harm as the branch taken uses the form that fits its
    // key.
    const int n = value.toString().toInt();
    const bool b = value.toString() == QLatin1String("true");
    // Validity decides, not emptiness: an empty text would still be passed on as a path.
    const std::optional<QString> path = value.isValid() ? std::optional(value.toString()) : std::nullopt;
    // The task of the setter is handed back as it is, and the caller has to wait for it. The casts
    // do not check the range, so indices have to be real values of the enumeration.
    if (key == QLatin1String("themeMode"))
        return p.setThemeMode(static_cast<ThemeMode>(n));
    if (key == QLatin1String("locale"))
        return p.setLocale(value.toString());
    if (key == QLatin1String("useGpuAccel"))
        return p.setUseGpuAccel(b);
    if (key == QLatin1String("preferredHwAccel"))
        return p.setPreferredHwAccel(static_cast<HardwareAccel>(n));
    if (key == QLatin1String("maxConcurrentTasks"))
        return p.setMaxConcurrentTasks(n);
    if (key == kOutputDirectory)
        return p.setDefaultOutputDirectory(path);
    if (key == kFFmpegPath)
        return p.setCustomFFmpegPath(path);
    if (key == QLatin1String("notifyOnComplete"))
        return p.setNotifyOnComplete(b);
    if (key == QLatin1String("soundOnComplete"))
        return p.setSoundOnComplete(b);
    if (key == QLatin1String("openFolderOnComplete"))
        return p.setOpenFolderOnComplete(b);
    if (key == QLatin1String("defaultVideoCodec"))
        return p.setDefaultVideoCodec(static_cast<VideoCodec>(n));
    if (key == QLatin1String("defaultAudioCodec"))
        return p.setDefaultAudioCodec(static_cast<AudioCodec>(n));
    if (key == QLatin1String("defaultContainerFormat"))
        return p.setDefaultContainerFormat(static_cast<ContainerFormat>(n));
    if (key == QLatin1String("defaultCrf"))
        return p.setDefaultCrf(n);
    if (key == QLatin1String("defaultEncodingPreset"))
        return p.setDefaultEncodingPreset(static_cast<EncodingPreset>(n));
    if (key == QLatin1String("defaultTwoPass"))
        return p.setDefaultTwoPass(b);
    // Ends the run on a misspelt key, where silently doing nothing would let a test pass without
    // testing.
    qFatal("unknown key %s", qPrintable(key));
}

// A tool search that sees only what the test puts on its PATH: the program folder, the data
// folder and the working folder all point into an empty temporary folder.
class ToolWorld
{
public:
    // The old values are read in the initialiser list, before the body changes any of them.
    ToolWorld()
        : m_savedPath(qgetenv("PATH"))
        , m_savedAppData(qgetenv("APPDATA"))
        , m_savedDataHome(qgetenv("XDG_DATA_HOME"))
        , m_savedCwd(QDir::currentPath())
    {
        QDir().mkpath(m_root.filePath(QStringLiteral("path")));
        // Replaces PATH and does not extend it, so tools installed on the machine stay out of the
        // result.
        qputenv("PATH", m_root.filePath(QStringLiteral("path")).toUtf8());
        qputenv("APPDATA", m_root.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_root.path().toUtf8());
        QDir::setCurrent(m_root.path());
        platform::setProgramDirectoryOverride(m_root.path());
        // Results found under the old environment would otherwise still be answered from the
        // cache.
        PlatformPaths::clearToolCache();
    }
    // The body runs before the members are destroyed, so the working folder has been left again by
    // the time the temporary folder is deleted.
    ~ToolWorld()
    {
        platform::setProgramDirectoryOverride({});
        QDir::setCurrent(m_savedCwd);
        qputenv("PATH", m_savedPath);
        qputenv("APPDATA", m_savedAppData);
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        // Cleared a second time, so that paths into the deleted folder are not handed to later
        // tests.
        PlatformPaths::clearToolCache();
    }
    Q_DISABLE_COPY_MOVE(ToolWorld)

    // A fake executable on the PATH; returns its path.
    QString put(const QString &tool) const
    {
        // The platform decides the file name, so the same call works where executables carry an
        // extension.
        const QString file = m_root.filePath(QStringLiteral("path/") + platform::executableFileName(tool));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        f.write("#!/bin/sh\nexit 0\n");
        // A new file is not executable by default on Unix, and a search for programs may pass over
        // it without this.
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return file;
    }

private:
    // Removed together with its content when the object goes, so a path returned by put is valid
    // no longer than that.
    QTemporaryDir m_root;
    QByteArray m_savedPath;
    QByteArray m_savedAppData;
    QByteArray m_savedDataHome;
    QString m_savedCwd;
};

// Evens out redundant separators and dots, so that a path found by the search can be compared with
// the one put returned. An absent path stays absent.
std::optional<QString> cleaned(const std::optional<QString> &path)
{
    return path ? std::optional(QDir::cleanPath(*path)) : std::nullopt;
}

} // namespace

// The slots share the process and so the QSettings cache. Each test therefore works in a new
// folder, and stored reads a copy of the file.
class TestSettingsProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    // Numbers the copies that stored makes, so each one gets a new name.
    int m_reads = 0;

    // XDG_CONFIG_HOME is what a fresh process goes by, but Qt settles the folder at the first
    // QSettings of a process and keeps it; setPath moves it for the tests that follow.
    static void pointStoreAt(const QString &folder)
    {
        // Both steps belong together: the variable serves code that looks at the environment, the
        // call below serves QSettings.
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    }

    // Asked anew at each call, so the answer follows pointStoreAt. Keep the result when the old
    // location is still needed after a move.
    static QString storeFile() { return SettingsProvider::settingsFilePath(); }

    // Writes the store's file by hand, as an earlier version or the user might have left it.
    static void plant(const QByteArray &lines)
    {
        // Opening a file for writing does not create its folder, and in a new test the folder does
        // not exist yet.
        QDir().mkpath(QFileInfo(storeFile()).path());
        QFile file(storeFile());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(storeFile()));
        // Keys under [General] are read back without a group prefix. An earlier file is
        // overwritten, so one call has to contain all the lines wanted.
        file.write("[General]\n" + lines);
    }

    // What a fresh process would read from the store: the file is copied to a path never
    // opened before, so QSettings parses its text instead of answering from its cache.
    QVariantMap stored()
    {
        // A missing file gives an empty map. This cannot be mistaken for a saved store, since a
        // save writes every default.
        QVariantMap values;
        if (!QFile::exists(storeFile()))
            return values;
        // The counter goes up before its use, and the new name also matters to QFile::copy, which
        // refuses to overwrite.
        const QString copy = m_temp->filePath(QStringLiteral("read-%1.conf").arg(++m_reads));
        if (!QFile::copy(storeFile(), copy))
            qFatal("cannot copy %s", qPrintable(storeFile()));
        // The INI format is named because the copy is opened by path, outside the usual place of
        // the store.
        const QSettings reader(copy, QSettings::IniFormat);
        for (const QString &key : reader.allKeys())
            values.insert(key, reader.value(key));
        return values;
    }

    // A store whose load notification has already been delivered.
    static std::unique_ptr<SettingsProvider> loaded()
    {
        auto provider = std::make_unique<SettingsProvider>();
        // Loading announces itself through the event loop. Delivering that here keeps it out of
        // the spies and listeners a test attaches afterwards.
        QCoreApplication::processEvents();
        return provider;
    }

private Q_SLOTS:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        // The config folder is named but not created, so a test can tell whether the program made
        // it.
        pointStoreAt(m_temp->filePath(QStringLiteral("config")));
    }

    void cleanup() { m_temp.reset(); }

    void freshStoreHoldsDefaultsAndFirstSaveWritesThem()
    {
        const auto p = loaded();
        QCOMPARE(snapshot(*p), defaults());
        // No search has been made yet, which is different from a search that found nothing.
        QCOMPARE(p->binaryAvailability(), std::nullopt);
        QVERIFY2(!QFile::exists(storeFile()), "loading must not create the store");

        // The value equals the default, yet the save takes place and writes the other keys along
        // with it.
        waitForTask(p->setLocale(QStringLiteral("ko")));
        QCOMPARE(stored(), defaults());
    }

    // What a recipe may use: the preferred accelerator only while GPU acceleration is on.
    void offeredAccelerators_data()
    {
        QTest::addColumn<bool>("useGpu");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("offered"); // -1: none
        // The one row with an offer: acceleration is on and a real accelerator is preferred.
        QTest::newRow("on, NVENC") << true << int(HardwareAccel::nvenc) << int(HardwareAccel::nvenc);
        // The preference stays stored but is not offered while acceleration is off.
        QTest::newRow("off, NVENC") << false << int(HardwareAccel::nvenc) << -1;
        QTest::newRow("on, none preferred") << true << int(HardwareAccel::none) << -1;
    }
    void offeredAccelerators()
    {
        QFETCH(bool, useGpu);
        QFETCH(int, preferred);
        QFETCH(int, offered);
        const auto p = loaded();
        waitForTask(p->setUseGpuAccel(useGpu));
        waitForTask(p->setPreferredHwAccel(static_cast<HardwareAccel>(preferred)));
        // Turns the -1 of the data row into an empty list; any other number becomes a list of one.
        QCOMPARE(p->offeredAccelerators(),
                 offered < 0 ? QList<HardwareAccel>{} : QList<HardwareAccel>{static_cast<HardwareAccel>(offered)});
    }

    // Limits of 1 to 8 for tasks and 0 to 51 for the quality value. The rows take values beyond
    // the limits, the extremes of int, and the limits themselves, which have to stay as they are.
    void settersClamp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("expected");
        const QString tasks = QStringLiteral("maxConcurrentTasks");
        const QString crf = QStringLiteral("defaultCrf");
        constexpr int lowest = std::numeric_limits<int>::min();
        constexpr int highest = std::numeric_limits<int>::max();
        QTest::newRow("tasks 0 -> 1") << tasks << 0 << "1";
        QTest::newRow("tasks 12 -> 8") << tasks << 12 << "8";
        QTest::newRow("tasks lowest int -> 1") << tasks << lowest << "1";
        QTest::newRow("tasks 1 kept") << tasks << 1 << "1";
        QTest::newRow("tasks 8 kept") << tasks << 8 << "8";
        QTest::newRow("crf -3 -> 0") << crf << -3 << "0";
        QTest::newRow("crf 60 -> 51") << crf << 60 << "51";
        QTest::newRow("crf highest int -> 51") << crf << highest << "51";
        QTest::newRow("crf 0 kept") << crf << 0 << "0";
        QTest::newRow("crf 51 kept") << crf << 51 << "51";
    }

    void settersClamp()
    {
        QFETCH(QString, key);
        QFETCH(int, input);
        QFETCH(QString, expected);
        const auto p = loaded();
        QVariant seenByListener;
        // Reads the value inside the notification. A setter that announced first and clamped later
        // would let the listener see the raw 12 where 8 is expected.
        connect(p.get(), &SettingsProvider::changed, p.get(), [&] { seenByListener = snapshot(*p).value(key); });

        waitForTask(apply(*p, key, QString::number(input)));
        QCOMPARE(seenByListener, QVariant(expected));
        QCOMPARE(snapshot(*p).value(key), QVariant(expected));
        // The clamped value also has to be the one in the file, not just the one in memory.
        QCOMPARE(stored().value(key), QVariant(expected));
    }

    void pathsStoredAsTextAndRemovedWhenAbsent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::newRow("output folder") << kOutputDirectory << "/home/user/Videos";
        // An unquoted comma separates list items in an INI file, so this path comes back whole
        // only if it is written quoted.
        QTest::newRow("output folder with comma, spaces and Korean") << kOutputDirectory << "/home/user/내 영상, 2024";
        QTest::newRow("ffmpeg path with spaces") << kFFmpegPath << "/opt/ffmpeg build/bin/ffmpeg";
    }

    void pathsStoredAsTextAndRemovedWhenAbsent()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        const auto p = loaded();

        waitForTask(apply(*p, key, path));
        QCOMPARE(stored().value(key), QVariant(path));

        // The invalid value becomes an absent path in apply.
        waitForTask(apply(*p, key, QVariant()));
        QVERIFY(!snapshot(*p).contains(key));
        // Equal to the defaults as a whole: the key is gone from the file, not left behind with an
        // empty value.
        QCOMPARE(stored(), defaults());
    }

    void everySaveRemovesYtDlpKey()
    {
        // A key the provider has no property for, next to one it has.
        plant("customYtDlpPath=/opt/yt-dlp\nlocale=en\n");
        const auto p = loaded();
        QVERIFY2(stored().contains(QStringLiteral("customYtDlpPath")), "the load must leave the file alone");

        // An unrelated setter is enough to drop the old key, since a save covers the store as a
        // whole.
        waitForTask(p->setDefaultTwoPass(true));
        const QVariantMap after = stored();
        QVERIFY(!after.contains(QStringLiteral("customYtDlpPath")));
        // The neighbouring key keeps its loaded value; the clean-up must not throw the rest back
        // to the defaults.
        QCOMPARE(after.value(QStringLiteral("locale")), QVariant(QStringLiteral("en")));
    }

    // Two kinds of correction are told apart here. A number outside the limits is clamped, while
    // an index outside its enumeration or text of the wrong type gives way to the default. Each
    // row plants a single line, so the remaining properties must come out as defaults.
    void loadTakesOnlyValuesOfTheKeysType_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected"); // snapshot form; invalid: the path stays absent

        const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
        QTest::newRow("codec index 4 -> vp9") << QByteArray("defaultVideoCodec=4") << "defaultVideoCodec" << text("4");
        QTest::newRow("codec index 99 -> default")
            << QByteArray("defaultVideoCodec=99") << "defaultVideoCodec" << text("0");
        QTest::newRow("codec index -1 -> default")
            << QByteArray("defaultVideoCodec=-1") << "defaultVideoCodec" << text("0");
        QTest::newRow("codec text -> default")
            << QByteArray("defaultVideoCodec=abc") << "defaultVideoCodec" << text("0");
        // The text has to be a plain integer; "4.0" is not rounded to the valid index 4.
        QTest::newRow("codec fraction -> default")
            << QByteArray("defaultVideoCodec=4.0") << "defaultVideoCodec" << text("0");
        QTest::newRow("last hardware acceleration")
            << QByteArray("preferredHwAccel=4") << "preferredHwAccel" << text("4");
        // The index is replaced by the default 5, not pulled back to the last valid one.
        QTest::newRow("preset one past the end -> medium")
            << QByteArray("defaultEncodingPreset=9") << "defaultEncodingPreset" << text("5");
        QTest::newRow("theme 2 -> dark") << QByteArray("themeMode=2") << "themeMode" << text("2");
        QTest::newRow("theme 3 -> default") << QByteArray("themeMode=3") << "themeMode" << text("0");
        QTest::newRow("tasks 20 clamped to 8")
            << QByteArray("maxConcurrentTasks=20") << "maxConcurrentTasks" << text("8");
        QTest::newRow("tasks 0 clamped to 1")
            << QByteArray("maxConcurrentTasks=0") << "maxConcurrentTasks" << text("1");
        // Cannot be read as a number, so the default 1 applies. Were it clamped like the 20 above,
        // the result would be 8.
        QTest::newRow("tasks beyond 64 bits -> default")
            << QByteArray("maxConcurrentTasks=99999999999999999999") << "maxConcurrentTasks" << text("1");
        QTest::newRow("crf -3 clamped to 0") << QByteArray("defaultCrf=-3") << "defaultCrf" << text("0");
        QTest::newRow("crf 60 clamped to 51") << QByteArray("defaultCrf=60") << "defaultCrf" << text("51");
        QTest::newRow("crf blank -> default") << QByteArray("defaultCrf=") << "defaultCrf" << text("23");
        QTest::newRow("bool maybe -> default") << QByteArray("useGpuAccel=maybe") << "useGpuAccel" << text("true");
        // Just the words true and false are accepted, in any case. A 0 is not read as false, so
        // the default true remains.
        QTest::newRow("bool 0 -> default") << QByteArray("useGpuAccel=0") << "useGpuAccel" << text("true");
        QTest::newRow("bool FALSE") << QByteArray("useGpuAccel=FALSE") << "useGpuAccel" << text("false");
        QTest::newRow("bool True") << QByteArray("openFolderOnComplete=True") << "openFolderOnComplete" << text("true");
        QTest::newRow("locale as written") << QByteArray("locale=ja") << "locale" << text("ja");
        // QSettings splits the unquoted comma and returns a list, which is not a text, so the
        // default "ko" is used.
        QTest::newRow("locale list -> default") << QByteArray("locale=en, ja") << "locale" << text("ko");
        QTest::newRow("folder") << QByteArray("defaultOutputDirectory=/srv/media/out") << kOutputDirectory
                                << text("/srv/media/out");
        QTest::newRow("quoted folder with comma")
            << QByteArray("defaultOutputDirectory=\"/srv/a, b\"") << kOutputDirectory << text("/srv/a, b");
        // The same rule as for the locale, but a path has no default to fall back on and stays
        // absent.
        QTest::newRow("folder list stays absent")
            << QByteArray("defaultOutputDirectory=/srv/a, b") << kOutputDirectory << QVariant();
    }

    void loadTakesOnlyValuesOfTheKeysType()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        plant(line + '\n');
        // Starts from the full defaults, so the comparison also fails if the planted line disturbs
        // some other property.
        QVariantMap want = defaults();
        // An invalid expectation means an absent path, for which a snapshot has no key.
        if (expected.isValid())
            want.insert(key, expected);

        QCOMPARE(snapshot(*loaded()), want);
    }

    void valuesSurviveRestart()
    {
        // Every property away from its default, last enumeration values included, so that a
        // key the save forgets or the load misreads shows up.
        const QVariantMap chosen{
            {QStringLiteral("themeMode"), QStringLiteral("2")},
            {QStringLiteral("locale"), QStringLiteral("ja")},
            {QStringLiteral("useGpuAccel"), QStringLiteral("false")},
            {QStringLiteral("preferredHwAccel"), QStringLiteral("4")},
            {QStringLiteral("maxConcurrentTasks"), QStringLiteral("8")},
            {kOutputDirectory, QStringLiteral("/home/사용자/Videos, final")},
            {kFFmpegPath, QStringLiteral("/opt/ffmpeg build/bin/ffmpeg")},
            {QStringLiteral("notifyOnComplete"), QStringLiteral("false")},
            {QStringLiteral("soundOnComplete"), QStringLiteral("false")},
            {QStringLiteral("openFolderOnComplete"), QStringLiteral("true")},
            {QStringLiteral("defaultVideoCodec"), QStringLiteral("6")},
            {QStringLiteral("defaultAudioCodec"), QStringLiteral("8")},
            {QStringLiteral("defaultContainerFormat"), QStringLiteral("12")},
            {QStringLiteral("defaultCrf"), QStringLiteral("0")},
            {QStringLiteral("defaultEncodingPreset"), QStringLiteral("0")},
            {QStringLiteral("defaultTwoPass"), QStringLiteral("true")},
        };
        {
            // The block destroys the provider before the store is opened again, as it would be
            // between two runs.
            const auto p = loaded();
            // The keys come in the sorted order of the map and each setter saves, so every later
            // save has to carry the earlier values along.
            for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
                waitForTask(apply(*p, it.key(), it.value()));
            QCOMPARE(snapshot(*p), chosen);
        }
        QCOMPARE(snapshot(*loaded()), chosen);

        // Within one process QSettings may answer from its cache; a new process reads the
        // file's text, so the same bytes are read once more from a folder never opened.
        const QString moved = m_temp->filePath(QStringLiteral("moved"));
        // Taken before the move, because storeFile answers with the new location afterwards.
        const QString before = storeFile();
        pointStoreAt(moved);
        // QFile::copy does not create the target's folder.
        QDir().mkpath(QFileInfo(storeFile()).path());
        QVERIFY(QFile::copy(before, storeFile()));
        QCOMPARE(snapshot(*loaded()), chosen);
    }

    void settersNotifyAndSaveEvenWhenUnchanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // One row per default, each setting the value the store already has.
        const QVariantMap values = defaults();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
        // The absent paths are missing from the defaults, so they get rows of their own.
        QTest::newRow(qPrintable(kOutputDirectory)) << kOutputDirectory << QVariant();
        QTest::newRow(qPrintable(kFFmpegPath)) << kFFmpegPath << QVariant();
    }

    void settersNotifyAndSaveEvenWhenUnchanged()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const auto p = loaded();
        QSignalSpy spy(p.get(), &SettingsProvider::changed);

        waitForTask(apply(*p, key, value));
        // Exactly one: an unchanged value is not swallowed, and a setter does not notify twice.
        QCOMPARE(spy.count(), 1);
        // The file exists and holds the whole set, which shows that the save took place although
        // nothing changed.
        QCOMPARE(stored(), defaults());
    }

    void loadNotifiesOnceFromEventLoopAndWritesNothing()
    {
        // The planted lines hold an obsolete key, a number to clamp and an unreadable flag. These
        // are the cases in which a load might be tempted to write its corrections back.
        plant("customYtDlpPath=/opt/yt-dlp\nthemeMode=1\nmaxConcurrentTasks=20\nuseGpuAccel=maybe\n");
        const QFileInfo file(storeFile());
        const QByteArray bytes = [&] {
            QFile f(file.filePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QDateTime modified = file.lastModified();
        // Hidden entries are included, so that a lock or temporary file left beside the store is
        // noticed.
        const auto listing = [&] {
            return QDir(file.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList entries = listing();

        // Built directly and not through loaded(), which would deliver the notification before a
        // spy is attached.
        auto p = std::make_unique<SettingsProvider>();
        QSignalSpy spy(p.get(), &SettingsProvider::changed);
        // The values are in place as soon as the constructor returns; just the notification comes
        // later.
        QCOMPARE(p->themeMode(), ThemeMode::light);
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(2000));
        // Leaves time for a second notification, which would make the count below fail.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
        // Destroyed before the file is compared, so a write made on destruction would be caught as
        // well.
        p.reset();

        QFile after(file.filePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        // The time stamp catches a rewrite with identical bytes, which the comparison above cannot
        // see.
        QCOMPARE(QFileInfo(file.filePath()).lastModified(), modified);
        QCOMPARE(listing(), entries);
    }

    void valueSetBeforeLoadNotificationIsKept()
    {
        plant("locale=en\ndefaultCrf=30\n");
        const auto p = std::make_unique<SettingsProvider>();
        // The setter is called without delivering the load notification first, as the program may
        // do at start-up.
        waitForTask(p->setLocale(QStringLiteral("ja")));
        QCoreApplication::processEvents();

        QCOMPARE(p->locale(), QStringLiteral("ja"));
        // The key that was not set keeps the value from the file, so the early save did not work
        // from defaults.
        QCOMPARE(p->defaultCrf(), 30);
        QCOMPARE(stored().value(QStringLiteral("locale")), QVariant(QStringLiteral("ja")));
    }

    void checkAvailabilityKeepsLatestSearchWithoutSaving()
    {
        // Has to exist before the search and until the end of the test, since its destructor
        // brings the real environment back.
        const ToolWorld tools;
        const QString ffmpeg = tools.put(QStringLiteral("ffmpeg"));
        const auto p = loaded();
        QSignalSpy spy(p.get(), &SettingsProvider::changed);

        waitForTask(p->checkAvailability());
        QCOMPARE(spy.count(), 1);
        QVERIFY(p->binaryAvailability());
        QCOMPARE(cleaned(p->binaryAvailability()->ffmpeg), QDir::cleanPath(ffmpeg));
        // Nothing was put under this name, so the record exists while this field in it stays
        // absent.
        QCOMPARE(p->binaryAvailability()->ffprobe, std::nullopt);
        QCOMPARE(p->binaryAvailability()->ytDlp, std::nullopt);

        // A tool installed since is found by the next search, which replaces the record.
        const QString ffprobe = tools.put(QStringLiteral("ffprobe"));
        // The first search found no ffprobe. Finding it now shows that a miss is not kept for
        // later searches.
        waitForTask(p->checkAvailability());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(cleaned(p->binaryAvailability()->ffprobe), QDir::cleanPath(ffprobe));
        QVERIFY2(!QFile::exists(storeFile()), "the search result is never written");
    }
};

// Supplies a QCoreApplication, which the processEvents calls and the queued load notification rely
// on.
QTEST_GUILESS_MAIN(TestSettingsProvider)
#include "tst_settings_provider.moc"
