/*
 * Tests start-up and teardown at two levels. The lower tests drive a StartupSequence and a
 * ProviderRegistry with small fake steps and providers, which append to one shared trace list
 * whose order is then compared. The upper tests build a real AppContext and look at its providers,
 * its log lines and its child processes. Contexts and registries sit in inner scopes or a
 * resettable pointer, because several checks are about what remains after destruction. Box store,
 * plugin manager and settings outlive a context, so the tests that touch them set them up or put
 * them back around it.
 */
#include "base/platform/tool_search.h"
#include "base/support/box_store.h"
#include "base/support/provider_registry.h"
#include "base/support/quorvel_exception.h"
#include "base/support/startup_sequence.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/plugin/plugin_manager.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "providers/convert_provider.h"
#include "providers/settings_provider.h"
#include "services/log_service.h"
#include "services/preset_service.h"
#include "tool_environment.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Shared by the fake steps and providers, so entries from different objects end up in one
// comparable order. init() empties it before each test function.
QStringList g_trace;

// className() supplies the name that appears in the log line: the expected text is "StepFailure:
// no tool", while a plain std exception logs its what() alone.
class StepFailure final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("StepFailure"); }
};

// The name is taken by value so that the coroutine frame owns it; a reference to the caller's
// temporary would dangle once the sleep suspends.
QCoro::Task<> okStep(QString name)
{
    // Suspends until the event loop fires the timer, so the trace entry cannot appear during the
    // call that starts the step.
    co_await QCoro::sleepFor(10ms);
    g_trace << name;
}

QCoro::Task<> failingStep(QString name)
{
    co_await QCoro::sleepFor(10ms);
    // Recorded before the throw, so the trace proves that the failing step really ran.
    g_trace << name;
    throw StepFailure(QStringLiteral("no tool"));
}

QCoro::Task<> throwsForeign()
{
    g_trace << QStringLiteral("foreign");
    throw std::runtime_error("disk full");
    // Never reached, but its presence makes this function a coroutine. Without it the exception
    // would leave the plain call instead of travelling in the returned task.
    co_return;
}

class ProviderA final : public QObject
{
public:
    ~ProviderA() override { g_trace << QStringLiteral("~A"); }
    void dispose() { g_trace << QStringLiteral("dispose A"); }
};

class ProviderB final : public QObject
{
public:
    ~ProviderB() override { g_trace << QStringLiteral("~B"); }
    void dispose() { g_trace << QStringLiteral("dispose B"); }
};

// Has no dispose(), so registering it also shows that the registry accepts such a type.
class ProviderC final : public QObject
{
public:
    ~ProviderC() override { g_trace << QStringLiteral("~C"); }
};

} // namespace

namespace {
QStringList failureLines(const DebugLogCapture &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        // Keeps the lines with the shared "initialisation failed" wording, so unrelated output of
        // a real start-up does not disturb the comparisons.
        if (line.contains(QStringLiteral("초기화 실패: ")))
            lines << line;
    }
    return lines;
}
} // namespace

class TestAppContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { g_trace.clear(); }

    void failingStepWritesItsLineAndTheNextRuns()
    {
        DebugLogCapture log;
        StartupSequence sequence;
        sequence.addStep(QStringLiteral("로그 서비스 초기화 실패: "), [] { return okStep(QStringLiteral("log")); });
        sequence.addStep(QStringLiteral("FFmpeg 초기화 실패: "), [] { return failingStep(QStringLiteral("ffmpeg")); });
        sequence.addStep(QStringLiteral("프리셋 서비스 초기화 실패: "), [] { return throwsForeign(); });
        sequence.addStep(QStringLiteral("플러그인 매니저 초기화 실패: "),
                         [] { return okStep(QStringLiteral("plugins")); });
        waitForTask(sequence.run());

        QCOMPARE(g_trace, (QStringList{"log", "ffmpeg", "foreign", "plugins"}));
        // The whole log is compared, so the two successful steps must have written nothing. The
        // prefix given to addStep comes first, then the error text.
        QCOMPARE(log.lines(),
                 (QStringList{QStringLiteral("FFmpeg 초기화 실패: StepFailure: no tool"),
                              QStringLiteral("프리셋 서비스 초기화 실패: disk full")}));
    }

    void stepsRunOneAfterAnother()
    {
        StartupSequence sequence;
        sequence.addStep(QStringLiteral("a: "), [] { return okStep(QStringLiteral("a")); });
        sequence.addStep(QStringLiteral("b: "), [] { return okStep(QStringLiteral("b")); });
        auto running = sequence.run();
        // Started without waiting: nothing has finished yet, and the caller goes on.
        QVERIFY(g_trace.isEmpty());
        // A QCoro task can be moved but not copied, hence the std::move.
        waitForTask(std::move(running));
        QCOMPARE(g_trace, (QStringList{"a", "b"}));
    }

    void providersAreCreatedOnceOnFirstLookupAndDisposedInReverse()
    {
        // Declared outside the inner scope because the factories capture it by reference and the
        // registry holds them.
        int created = 0;
        {
            ProviderRegistry registry;
            registry.add<ProviderA>([&] {
                ++created;
                return std::make_unique<ProviderA>();
            });
            registry.add<ProviderB>([&] {
                ++created;
                return std::make_unique<ProviderB>();
            });
            registry.add<ProviderC>([&] {
                ++created;
                return std::make_unique<ProviderC>();
            });
            QCOMPARE(created, 0);
            ProviderB &b = registry.get<ProviderB>();
            // Comparing addresses shows that the second lookup returned the same object rather
            // than an equal one.
            QCOMPARE(&registry.get<ProviderB>(), &b);
            registry.get<ProviderA>();
            // Three lookups, two creations: B once for its two lookups, A once. C is registered
            // but not looked up.
            QCOMPARE(created, 2);
            QVERIFY(!registry.isCreated(typeid(ProviderC)));
        }
        // B was created first and A second, so A goes first. Each dispose() comes directly before
        // its own destructor, and C leaves no entry.
        QCOMPARE(g_trace, (QStringList{"dispose A", "~A", "dispose B", "~B"}));
    }

    void lookupOfUnregisteredTypeThrows()
    {
        ProviderRegistry registry;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.get<ProviderA>());
    }

    // A new conversion starts from the encoding defaults of the settings; at their own
    // defaults they give the standard record.
    void newRecipeStartsFromTheEncodingDefaults()
    {
        ConvertSettings standard;
        standard.videoSettings = VideoSettings::standard();
        {
            // This context is gone before the next one opens, so the changed values can reach the
            // second only through storage that outlives a context.
            AppContext context;
            // Comparing the JSON dumps covers every serialised field at once.
            QCOMPARE(QString::fromStdString(context.providers().get<ConvertProvider>().settings().toJson().dump()),
                     QString::fromStdString(standard.toJson().dump()));
            auto &settings = context.providers().get<SettingsProvider>();
            waitForTask(settings.setDefaultVideoCodec(VideoCodec::h265));
            waitForTask(settings.setDefaultAudioCodec(AudioCodec::opus));
            waitForTask(settings.setDefaultContainerFormat(ContainerFormat::mkv));
            waitForTask(settings.setDefaultCrf(30));
            waitForTask(settings.setDefaultEncodingPreset(EncodingPreset::slow));
            waitForTask(settings.setDefaultTwoPass(true));
        }
        AppContext reopened;
        const ConvertSettings recipe = reopened.providers().get<ConvertProvider>().settings();
        QCOMPARE(recipe.outputFormat, ContainerFormat::mkv);
        // Guards the dereferences below, since a failed QVERIFY returns from the test.
        QVERIFY(recipe.videoSettings);
        QCOMPARE(recipe.videoSettings->codec, VideoCodec::h265);
        QCOMPARE(recipe.videoSettings->crf, 30);
        QCOMPARE(recipe.videoSettings->preset, EncodingPreset::slow);
        QVERIFY(recipe.videoSettings->twoPass);
        QCOMPARE(recipe.audioSettings.codec, AudioCodec::opus);
        // Puts the six changed settings back; otherwise a later context would start from mkv, h265
        // and CRF 30.
        auto &settings = reopened.providers().get<SettingsProvider>();
        waitForTask(settings.setDefaultVideoCodec(VideoCodec::h264));
        waitForTask(settings.setDefaultAudioCodec(AudioCodec::aac));
        waitForTask(settings.setDefaultContainerFormat(ContainerFormat::mp4));
        waitForTask(settings.setDefaultCrf(23));
        waitForTask(settings.setDefaultEncodingPreset(EncodingPreset::medium));
        waitForTask(settings.setDefaultTwoPass(false));
    }

    void switchingGpuOffTakesTheAcceleratorOutOfTheRecipe()
    {
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        auto &convert = context.providers().get<ConvertProvider>();
        // Puts the accelerator into the recipe directly, so the next call has something to remove.
        // The convert provider is not called again before the checks: the change has to reach it
        // from the settings.
        convert.setVideoSettings(VideoSettings::standard().copyWith({.hwAccel = HardwareAccel::nvenc}));
        waitForTask(settings.setUseGpuAccel(false));
        QCOMPARE(convert.settings().videoSettings->hwAccel, HardwareAccel::none);
        // The rest of the recipe must survive; here the codec stays h264.
        QCOMPARE(convert.settings().videoSettings->codec, VideoCodec::h264);
        waitForTask(settings.setUseGpuAccel(true));
    }

    void contextStartsAndInitialises()
    {
        QTemporaryDir boxes;
        BoxStore::initialize(boxes.path());
        // Keeps the catalogue address on the local machine, so the result does not depend on an
        // outside server.
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", "http://127.0.0.1:9/catalogue.json");
        // The plugin manager is process-wide. Resetting it first means the isInitialized() check
        // below reflects this context's start-up and not that of an earlier test.
        PluginManagerSingleton::resetForTesting();
        DebugLogCapture log;
        {
            AppContext context;
            // Construction alone must not launch a probe; that is checked before initialize()
            // runs.
            QVERIFY(context.probeRunner().runningProcesses().isEmpty());
            waitForTask(context.initialize());
            QVERIFY(context.ffmpeg().ffmpegPath());
            QVERIFY(context.ffprobe().ffprobePath());
            QVERIFY(context.logService().isInitialized());
            QVERIFY(PresetService::instance().box());
            QVERIFY(PluginManagerSingleton::isInitialized());
        }
        // Checked after the context is destroyed, so a failure line written during teardown would
        // count too.
        QCOMPARE(failureLines(log), QStringList());
        PluginManagerSingleton::resetForTesting();
        // Closed while the temporary folder still exists; the folder is deleted when the function
        // returns.
        BoxStore::shutdown();
    }

    // With no FFmpeg anywhere the window still opens: the FFmpeg step writes its one line and
    // the preset and plugin steps still run.
    void missingToolsAreLoggedAndStartUpGoesOn()
    {
        QTemporaryDir boxes;
        BoxStore::initialize(boxes.path());
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", "http://127.0.0.1:9/catalogue.json");
        PluginManagerSingleton::resetForTesting();
        DebugLogCapture log;
        {
            // Declared before the context, so it is destroyed after it and covers the context's
            // whole life.
            NoTools noTools;
            AppContext context;
            waitForTask(context.initialize());
            QVERIFY(!context.ffmpeg().ffmpegPath());
            QVERIFY(!context.ffprobe().ffprobePath());
            QVERIFY(PluginManagerSingleton::isInitialized());
        }
        // Exactly one line is expected although both tools are missing.
        QCOMPARE(failureLines(log), QStringList{"FFmpeg 초기화 실패: FFmpegException: FFmpeg not found"});
        PluginManagerSingleton::resetForTesting();
        BoxStore::shutdown();
    }

    // Without a box store the log step fails with its line; the others still run.
    void logStepFailureDoesNotStopTheRest()
    {
        BoxStore::shutdown();
        DebugLogCapture log;
        {
            AppContext context;
            // Its trace entry shows that a step added from outside still runs when the log step
            // fails.
            context.startupSequence().addStep(QStringLiteral("later: "),
                                              [] { return okStep(QStringLiteral("later")); });
            waitForTask(context.initialize());
        }
        const QStringList failures = failureLines(log);
        // first() on an empty list is undefined, so this check has to come before it. Only the
        // first line is pinned, which leaves room for further failures without a store.
        QVERIFY(!failures.isEmpty());
        QVERIFY(failures.first().startsWith(QStringLiteral("로그 서비스 초기화 실패: ")));
        QCOMPARE(g_trace, QStringList{"later"});
    }

    void teardownKillsARunningConversion()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());
        const QString input = media.slowToEncode(QStringLiteral("long.mp4"));
        // Held by pointer so that the test can destroy the context at a chosen moment, in the
        // middle of the conversion.
        auto context = std::make_unique<AppContext>();
        auto &convert = context->providers().get<ConvertProvider>();
        convert.applyPreset(ConvertPreset::youtube);
        convert.setOutputDirectory(dir.filePath(QStringLiteral("out")));
        const auto task = waitForTask(convert.addTask(input));
        // Not awaited, because waiting would let the conversion finish. The task object is kept
        // until the test ends.
        [[maybe_unused]] auto running = convert.startTask(task);
        // The output file appearing shows that the encoder is at work. The macro keeps the event
        // loop turning while it polls, for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(task->outputPath), 20000);
        const auto entry = context->ffmpeg().processManager().getProcess(task->id);
        QVERIFY(entry && entry->process);
        // Copied out now, since the process object must not be used after the context is gone.
        const qint64 pid = entry->process->processId();
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        context.reset();
        // Linux keeps the /proc entry of an ended process until its parent has reaped it, so its
        // disappearance shows both that the encoder ended and that it was collected.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
    }
};

// Creates a QCoreApplication, which gives the timers and processes an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_app_context.moc"
