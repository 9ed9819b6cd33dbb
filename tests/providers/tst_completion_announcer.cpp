/*
 * Checks what a finished batch sets off on the desktop: a notification, a sound and the output
 * folder being shown. Two fake services on a private session bus record the calls they receive,
 * and a sound object counts its plays. A test sets the three switches, ends a batch by emitting
 * batchEnded or by running real conversions, and then reads the recorders. The recorders belong to
 * the test object and outlive a single row, so they are emptied before each batch. A separate test
 * writes a GSettings keyfile and follows its values through to the sound code.
 */
#include "base/platform/completion_sound.h"
#include "base/platform/desktop_notifier.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "private_session_bus.h"
#include "providers/completion_announcer.h"
#include "providers/convert_provider.h"
#include "providers/settings_provider.h"
#include "quorvel_version.h"
#include "services/convert_service.h"
#include "services/task_queue_service.h"
#include "tool_environment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// The desktop's notification service, as a real object on the private bus.
class FakeNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The four lists grow in step, one entry per call, so the same index in each belongs to the
    // same notification.
    QStringList summaries;
    QStringList bodies;
    QStringList icons;
    QStringList desktopEntries;

public Q_SLOTS:
    // The parameter types form the D-Bus signature susssasa{sv}i. Changing one of them would make
    // the slot stop matching the standard Notify call.
    uint Notify(const QString &, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        summaries << summary;
        bodies << body;
        icons << icon;
        desktopEntries << hints.value(QStringLiteral("desktop-entry")).toString();
        // The id is the number of notifications so far, so the first is 1; the notification
        // standard does not allow an id of 0.
        return static_cast<uint>(summaries.size());
    }
};

// The file manager's reveal service, likewise.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Holds URIs rather than calls: one ShowItems call with two URIs adds two entries.
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

// The sound system: only whether a sound was asked for.
class RecordingSound final : public CompletionSound
{
public:
    int plays = 0;
    void play() override { ++plays; }
};

// Filled by position, so the field order matters: {true, false, false} means notification only.
struct Switches
{
    bool notify;
    bool sound;
    bool openFolder;
};

} // namespace

// Lets test columns carry the struct inside a QVariant. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Switches)

class TestCompletionAnnouncer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in initTestCase, after the environment is set. It is declared before m_desktop, so
    // it is destroyed after the connection that uses it.
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<QDBusConnection> m_desktop;
    FakeNotificationService m_notifications;
    FakeFileManager m_fileManager;

    // Leaves the sound out, because each test that counts plays builds its own RecordingSound
    // starting at 0.
    void clearDesktop()
    {
        m_notifications.summaries.clear();
        m_notifications.bodies.clear();
        m_notifications.icons.clear();
        m_notifications.desktopEntries.clear();
        m_fileManager.shown.clear();
    }
    // Lets any call on its way over the bus arrive.
    static void settle() { QTest::qWait(300); }

    // Writes all three switches, the false ones too, and waits for each, so a row rests neither on
    // defaults nor on what an earlier row left.
    static void applySwitches(SettingsProvider &settings, const Switches &on)
    {
        waitForTask(settings.setNotifyOnComplete(on.notify));
        waitForTask(settings.setSoundOnComplete(on.sound));
        waitForTask(settings.setOpenFolderOnComplete(on.openFolder));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // GLib looks up its configuration folder once and keeps the answer, so this has to come
        // before anything reads a setting. The sound test writes its keyfile under the same
        // folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        // The desktop's sound choices come from a real GSettings file of the test's own.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(m_bus->isValid(), "dbus-daemon did not start");
        // A named connection of its own, so the fakes sit on the bus as a separate client.
        // cleanupTestCase closes it by the same name.
        m_desktop = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("fake-desktop")));
        QVERIFY(m_desktop->isConnected());
        QVERIFY(m_desktop->registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The slots are not marked scriptable, so ExportScriptableSlots would leave Notify out and
        // calls to it would fail.
        QVERIFY(m_desktop->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_notifications,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(m_desktop->registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QVERIFY(m_desktop->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                                          QDBusConnection::ExportAllSlots));
    }

    // The handle is dropped first, because Qt closes a named connection only once no handle refers
    // to it.
    void cleanupTestCase()
    {
        m_desktop.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    }

    // Each switch acts alone; a stopped or wholly cancelled batch sets off none of them.
    void announce_data()
    {
        QTest::addColumn<Switches>("switches");
        QTest::addColumn<BatchOutcome>("outcome");
        // Says whether the outcome may set off the switches at all, not whether anything is seen:
        // "all off" is true here and still expects nothing.
        QTest::addColumn<bool>("announced");

        // Real files: the file manager is asked to select an output only while it exists.
        QStringList outputs;
        for (const QString &name : {QStringLiteral("a_converted.mp4"), QStringLiteral("b_converted.mp4")}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            outputs << file.fileName();
        }
        // Two completed, one failed, none cancelled, not stopped by the user. The expected body is
        // "완료 2개, 실패 1개".
        const BatchOutcome mixed{2, 1, 0, false, outputs};
        QTest::newRow("all on") << Switches{true, true, true} << mixed << true;
        QTest::newRow("notification only") << Switches{true, false, false} << mixed << true;
        QTest::newRow("sound only") << Switches{false, true, false} << mixed << true;
        QTest::newRow("folder only") << Switches{false, false, true} << mixed << true;
        QTest::newRow("all off") << Switches{false, false, false} << mixed << true;
        QTest::newRow("all failed, no folder to show")
            << Switches{true, true, true} << BatchOutcome{0, 3, 0, false, {}} << true;
        // One task did complete here, so the stopped flag alone has to keep the announcement back.
        QTest::newRow("stopped by the user")
            << Switches{true, true, true} << BatchOutcome{1, 0, 1, true, {QStringLiteral("/videos/a.mp4")}} << false;
        // The stopped flag is false here, so the silence has to come from the counts: nothing
        // completed, nothing failed, two cancelled.
        QTest::newRow("every task cancelled")
            << Switches{true, true, true} << BatchOutcome{0, 0, 2, false, {}} << false;
    }
    void announce()
    {
        QFETCH(Switches, switches);
        QFETCH(BatchOutcome, outcome);
        QFETCH(bool, announced);
        clearDesktop();
        SettingsProvider settings;
        applySwitches(settings, switches);
        ProcessManager runner;
        FFmpegWrapper ffmpeg;
        FFprobeWrapper ffprobe(runner);
        ConvertService service(ffmpeg, ffprobe);
        TaskQueueService queue(service);
        ConvertProvider convert(service, queue);
        FreedesktopNotifier notifier;
        RecordingSound sound;
        // Built last and so destroyed first, while the four objects handed to it still exist.
        CompletionAnnouncer announcer(convert, settings, notifier, sound);

        // Emitted by hand, so no conversion runs and the announcer receives exactly the row's
        // outcome.
        Q_EMIT convert.batchEnded(outcome);

        const bool notifies = announced && switches.notify;
        const bool plays = announced && switches.sound;
        // The failed-only row has its folder switch on but no output path, so nothing is to be
        // shown for it.
        const bool reveals = announced && switches.openFolder && !outcome.outputPaths.isEmpty();
        if (notifies) {
            // The call crosses the bus, so the check retries while the event loop runs. The calls
            // to first() below need the entry this wait brings.
            QTRY_COMPARE(m_notifications.bodies.size(), 1);
            QCOMPARE(m_notifications.bodies.first(),
                     QStringLiteral("완료 %1개, 실패 %2개").arg(outcome.completed).arg(outcome.failed));
            QCOMPARE(m_notifications.summaries.first(),
                     outcome.failed ? QStringLiteral("변환이 끝났습니다 (일부 실패)")
                                    : QStringLiteral("변환이 모두 끝났습니다"));
            // Tied to the program's menu entry, with its icon.
            QCOMPARE(m_notifications.icons, QStringList{QStringLiteral(QUORVEL_APP_ID)});
            QCOMPARE(m_notifications.desktopEntries, QStringList{QStringLiteral(QUORVEL_APP_ID)});
        }
        if (reveals)
            QTRY_COMPARE(m_fileManager.shown, QStringList{QUrl::fromLocalFile(outcome.outputPaths.first()).toString()});
        // The waits above end at the first arrival. This pause gives a second or unwanted call
        // time to show up before the exact counts are compared.
        settle();
        QCOMPARE(m_notifications.bodies.size(), notifies ? 1 : 0);
        QCOMPARE(m_fileManager.shown.size(), reveals ? 1 : 0);
        QCOMPARE(sound.plays, plays ? 1 : 0);
    }

    // The desktop's own choices, as GNOME keeps them: its switch for event sounds silences
    // the sound, and its theme is the one the sound is taken from.
    void followsTheDesktopsSoundChoices_data()
    {
        // Holds only the lines below the group header; the test writes the header itself, so an
        // empty value leaves both keys unset.
        QTest::addColumn<QByteArray>("keyfile");
        QTest::addColumn<bool>("eventSounds");
        QTest::addColumn<QString>("theme");

        // The desktop's defaults: sounds on, the freedesktop theme.
        QTest::newRow("nothing chosen") << QByteArray() << true << QStringLiteral("freedesktop");
        QTest::newRow("sounds off") << QByteArray("event-sounds=false\n") << false << QStringLiteral("freedesktop");
        // GSettings values are written as GVariant text, which is why the theme name carries its
        // own quotes.
        QTest::newRow("another theme") << QByteArray("event-sounds=true\ntheme-name='ubuntu'\n") << true
                                       << QStringLiteral("ubuntu");
    }
    void followsTheDesktopsSoundChoices()
    {
        QFETCH(QByteArray, keyfile);
        QFETCH(bool, eventSounds);
        QFETCH(QString, theme);
        const QString folder = m_dir.filePath(QStringLiteral("config/glib-2.0/settings"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("keyfile")));
        // Each row rewrites the whole file, so event-sounds=false from the second row is gone in
        // the third.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[org/gnome/desktop/sound]\n" + keyfile);
        // Closing flushes the buffered text to disk; the waits below depend on the finished file.
        file.close();

        // The settings file is watched; a change reaches the program through its event loop.
        QTRY_COMPARE(desktopSoundChoices().eventSounds, eventSounds);
        QTRY_COMPARE(desktopSoundChoices().theme, theme);

        CanberraCompletionSound sound;
        sound.play();
        const QString switchedOff = QStringLiteral("the desktop has event sounds switched off");
        // Switched on, whether it plays depends on the machine's sound device; it is asked.
        if (eventSounds)
            QVERIFY2(sound.lastRefusal() != switchedOff, qPrintable(sound.lastRefusal()));
        else
            QCOMPARE(sound.lastRefusal(), switchedOff);
    }

    // End to end: a real batch through the real FFmpeg is announced with its counts, and a
    // batch the user stops with cancelAllTasks is not.
    void realBatches()
    {
        MediaFixtures media(m_dir.filePath(QStringLiteral("media")));
        const QString clip = media.videoWithAudio(QStringLiteral("clip.mp4"), 1.0);
        const QString doomed = media.videoWithAudio(QStringLiteral("doomed.mp4"), 1.0);
        SettingsProvider settings;
        // Only the notification is on, so neither batch asks for a sound or a folder.
        applySwitches(settings, {true, false, false});
        ProcessManager runner;
        FFmpegWrapper ffmpeg;
        ffmpeg.processManager().setKillGracePeriod(std::chrono::milliseconds{200});
        FFprobeWrapper ffprobe(runner);
        ConvertService service(ffmpeg, ffprobe);
        TaskQueueService queue(service);
        ConvertProvider convert(service, queue);
        // Two places are needed for both hanging tasks of the second batch to be running at the
        // same moment.
        convert.setMaxConcurrentTasks(2);
        convert.setOutputDirectory(m_dir.filePath(QStringLiteral("out")));
        FreedesktopNotifier notifier;
        RecordingSound sound;
        CompletionAnnouncer announcer(convert, settings, notifier, sound);

        clearDesktop();
        waitForTask(convert.addTasks({clip, doomed}));
        // Removed only after addTasks has read it, so the task exists and fails when it is run.
        QVERIFY(QFile::remove(doomed)); // its FFmpeg fails
        waitForTask(convert.startAllPendingTasks());
        QTRY_COMPARE(m_notifications.bodies, QStringList{QStringLiteral("완료 1개, 실패 1개")});

        clearDesktop();
        // The two finished tasks stay at positions 0 and 1, so the new ones are at 2 and 3; the
        // check below starts from there.
        waitForTask(convert.addTasks({clip, clip}));
        FakeTool hang(QStringLiteral("sleep:60000"));
        // Kept rather than waited for: its runs hang, so the batch ends only through the cancel
        // below.
        auto batch = convert.startAllPendingTasks();
        QTRY_VERIFY(std::all_of(convert.tasks().cbegin() + 2, convert.tasks().cend(),
                                [](const auto &task) { return task->status == TaskStatus::running; }));
        waitForTask(convert.cancelAllTasks());
        waitForTask(std::move(batch));
        // That nothing arrived can only be judged after a late call has had time to come in.
        settle();
        QVERIFY(m_notifications.bodies.isEmpty());
        waitForTask(ffmpeg.cancelAll());
    }
};

QTEST_GUILESS_MAIN(TestCompletionAnnouncer)
#include "tst_completion_announcer.moc"
