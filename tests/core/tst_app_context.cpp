#include "core/support/wait_for_task.h"
#include "core/app/app_context.h"
#include "core/ffmpeg/ffmpeg_wrapper.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "providers/convert_provider.h"
#include "core/ffmpeg/ffprobe_wrapper.h"
#include "core/platform/tool_search.h"
#include "core/process/platform_paths.h"
#include "core/process/process_manager.h"
#include "core/support/provider_registry.h"
#include "core/support/quorvel_exception.h"
#include "core/support/startup_sequence.h"
#include "debug_log_capture.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QStringList g_trace;

class StepFailure final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("StepFailure"); }
};

QCoro::Task<> okStep(QString name)
{
    co_await QCoro::sleepFor(10ms);
    g_trace << name;
}

QCoro::Task<> failingStep(QString name)
{
    co_await QCoro::sleepFor(10ms);
    g_trace << name;
    throw StepFailure(QStringLiteral("no tool"));
}

QCoro::Task<> throwsForeign()
{
    g_trace << QStringLiteral("foreign");
    throw std::runtime_error("disk full");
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

class ProviderC final : public QObject
{
public:
    ~ProviderC() override { g_trace << QStringLiteral("~C"); }
};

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
        sequence.addStep(QStringLiteral("플러그인 매니저 초기화 실패: "), [] { return okStep(QStringLiteral("plugins")); });
        waitForTask(sequence.run());

        QCOMPARE(g_trace, (QStringList{"log", "ffmpeg", "foreign", "plugins"}));
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("FFmpeg 초기화 실패: StepFailure: no tool"),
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
        waitForTask(std::move(running));
        QCOMPARE(g_trace, (QStringList{"a", "b"}));
    }

    void providersAreCreatedOnceOnFirstLookupAndDisposedInReverse()
    {
        int created = 0;
        {
            ProviderRegistry registry;
            registry.add<ProviderA>([&] { ++created; return std::make_unique<ProviderA>(); });
            registry.add<ProviderB>([&] { ++created; return std::make_unique<ProviderB>(); });
            registry.add<ProviderC>([&] { ++created; return std::make_unique<ProviderC>(); });
            QCOMPARE(created, 0);
            ProviderB &b = registry.get<ProviderB>();
            QCOMPARE(&registry.get<ProviderB>(), &b);
            registry.get<ProviderA>();
            QCOMPARE(created, 2);
            QVERIFY(!registry.isCreated(typeid(ProviderC)));
        }
        QCOMPARE(g_trace, (QStringList{"dispose A", "~A", "dispose B", "~B"}));
    }

    void lookupOfUnregisteredTypeThrows()
    {
        ProviderRegistry registry;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.get<ProviderA>());
    }

    void contextStartsAndInitialises()
    {
        AppContext context;
        QVERIFY(context.probeRunner().runningProcesses().isEmpty());
        waitForTask(context.initialize());
        context.teardown();
    }
};

QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_app_context.moc"
