#include "context/app_context.h"

#include "base/support/startup_sequence.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/plugin/plugin_manager.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "providers/convert_provider.h"
#include "providers/edit_provider.h"
#include "providers/ffmpeg_setup_provider.h"
#include "providers/file_list_provider.h"
#include "providers/log_provider.h"
#include "providers/plugin_provider.h"
#include "providers/queue_provider.h"
#include "providers/quit_provider.h"
#include "providers/settings_provider.h"
#include "providers/thumbnail_provider.h"
#include "providers/tool_install_provider.h"
#include "providers/trim_preview_provider.h"
#include "services/convert_service.h"
#include "services/dependency_manager.h"
#include "services/edit_service.h"
#include "services/log_service.h"
#include "services/preset_service.h"
#include "services/task_queue_service.h"

AppContext::AppContext(QObject *parent)
    : QObject(parent)
    , m_logService(new LogService(this))
    , m_ffmpeg(new FFmpegWrapper(this))
    , m_probeRunner(new ProcessManager(this))
    , m_ffprobe(new FFprobeWrapper(*m_probeRunner, this))
    , m_convertService(new ConvertService(*m_ffmpeg, *m_ffprobe, this))
    , m_editService(new EditService(*m_ffmpeg, this))
    , m_taskQueue(new TaskQueueService(*m_convertService, this))
    , m_startup(new StartupSequence(this))
{
    // Before anything looks for FFmpeg: the user's choice of FFmpeg decides what is found.
    SettingsProvider::applyStoredToolChoice();
    registerProviders();
    addStartupSteps();
}

AppContext::~AppContext()
{
    teardown();
    // Services hold references to the ones made before them, so they go in reverse order.
    delete m_taskQueue;
    delete m_editService;
    delete m_convertService;
    delete m_ffprobe;
    delete m_probeRunner;
    delete m_ffmpeg;
    delete m_logService;
}

namespace {
// Hands the stored limit of tasks at once to a runner now and whenever the settings change.
template<class Runner>
void followConcurrencyLimit(SettingsProvider &settings, Runner *runner, void (Runner::*apply)(int))
{
    (runner->*apply)(settings.maxConcurrentTasks());
    QObject::connect(&settings, &SettingsProvider::changed, runner,
                     [&settings, runner, apply] { (runner->*apply)(settings.maxConcurrentTasks()); });
}

// The recipe a new conversion starts from: the encoding defaults of the settings over the
// standard record, so that at their own defaults they change nothing.
ConvertSettings recipeFromDefaults(const SettingsProvider &settings)
{
    ConvertSettings recipe;
    recipe.outputFormat = settings.defaultContainerFormat();
    VideoSettings video = VideoSettings::standard();
    video.codec = settings.defaultVideoCodec();
    video.crf = settings.defaultCrf();
    video.preset = settings.defaultEncodingPreset();
    video.twoPass = settings.defaultTwoPass();
    recipe.videoSettings = video;
    recipe.audioSettings.codec = settings.defaultAudioCodec();
    return recipe;
}
} // namespace

void AppContext::registerProviders()
{
    // State objects in their fixed order; each is made the first time something looks it up.
    LogService *logService = m_logService;
    m_providers.add<LogProvider>([logService] { return std::make_unique<LogProvider>(*logService); });
    TaskQueueService *taskQueue = m_taskQueue;
    m_providers.add<SettingsProvider>([taskQueue] {
        auto settings = std::make_unique<SettingsProvider>();
        followConcurrencyLimit(*settings, taskQueue, &TaskQueueService::setMaxConcurrentTasks);
        return settings;
    });
    FFprobeWrapper *ffprobe = m_ffprobe;
    m_providers.add<FileListProvider>([ffprobe] { return std::make_unique<FileListProvider>(*ffprobe); });
    ConvertService *convertService = m_convertService;
    ProviderRegistry *registry = &m_providers;
    m_providers.add<ConvertProvider>([convertService, taskQueue, registry] {
        auto convert = std::make_unique<ConvertProvider>(*convertService, *taskQueue);
        // The settings carry the queue's limit, which the queue follows once they exist.
        SettingsProvider &settings = registry->get<SettingsProvider>();
        convert->applySettings(recipeFromDefaults(settings));
        // A new page writes where the settings say, until the user picks another folder or
        // goes back to "beside the input".
        if (const auto &folder = settings.defaultOutputDirectory(); folder && !folder->isEmpty())
            convert->setOutputDirectory(*folder);
        // Switching GPU acceleration off takes it out of the recipe at once, so no conversion
        // started afterwards uses it; the preferred accelerator stays stored for later.
        ConvertProvider *recipe = convert.get();
        QObject::connect(&settings, &SettingsProvider::changed, recipe, [&settings, recipe] {
            const auto &video = recipe->settings().videoSettings;
            if (settings.useGpuAccel() || !video || video->hwAccel == HardwareAccel::none)
                return;
            VideoSettings software = *video;
            software.hwAccel = HardwareAccel::none;
            recipe->setVideoSettings(software);
        });
        return convert;
    });
    EditService *editService = m_editService;
    m_providers.add<EditProvider>([editService] { return std::make_unique<EditProvider>(*editService); });
    m_providers.add<ThumbnailProvider>([] { return std::make_unique<ThumbnailProvider>(); });
    m_providers.add<TrimPreviewProvider>(
        [registry] { return std::make_unique<TrimPreviewProvider>(registry->get<EditProvider>()); });
    m_providers.add<QueueProvider>([taskQueue, registry] {
        // The settings carry the queue's limit; the queue follows them once they exist.
        registry->get<SettingsProvider>();
        return std::make_unique<QueueProvider>(*taskQueue);
    });
    m_providers.add<PluginProvider>([] { return std::make_unique<PluginProvider>(); });
    FFmpegWrapper *ffmpeg = m_ffmpeg;
    m_providers.add<FFmpegSetupProvider>([registry, ffmpeg, ffprobe] {
        return std::make_unique<FFmpegSetupProvider>(registry->get<SettingsProvider>(), *ffmpeg, *ffprobe);
    });
    m_providers.add<ToolInstallProvider>([registry] {
        return std::make_unique<ToolInstallProvider>(registry->get<SettingsProvider>(),
                                                     registry->get<FileListProvider>());
    });
    m_providers.add<QuitProvider>([registry] {
        return std::make_unique<QuitProvider>(registry->get<ConvertProvider>(), registry->get<EditProvider>(),
                                              registry->get<ToolInstallProvider>(), registry->get<PluginProvider>());
    });
}

namespace {
// One guarded step: when FFmpeg fails, the shared FFprobe wrapper is left to locate
// ffprobe on each probe.
QCoro::Task<> initializeTools(FFmpegWrapper *ffmpeg, FFprobeWrapper *ffprobe)
{
    try {
        DependencyManager::removeLeftovers(co_await PlatformPaths::getToolsDirectory());
    } catch (const std::exception &) {
        // A data folder that cannot be made has no leftovers, and the tool search says the rest.
    }
    co_await ffmpeg->initialize();
    co_await ffprobe->initialize();
}

QCoro::Task<> initializePresets()
{
    co_await PresetService::instance().init();
}
} // namespace

void AppContext::addStartupSteps()
{
    // Guarded initialisation steps, in their fixed order; each failure is logged with its
    // line and the next step still runs.
    LogService *logService = m_logService;
    m_startup->addStep(QStringLiteral("로그 서비스 초기화 실패: "), [logService] { return logService->initialize(); });
    FFmpegWrapper *ffmpeg = m_ffmpeg;
    FFprobeWrapper *ffprobe = m_ffprobe;
    m_startup->addStep(QStringLiteral("FFmpeg 초기화 실패: "),
                       [ffmpeg, ffprobe] { return initializeTools(ffmpeg, ffprobe); });
    m_startup->addStep(QStringLiteral("프리셋 서비스 초기화 실패: "), [] { return initializePresets(); });
    m_startup->addStep(QStringLiteral("플러그인 매니저 초기화 실패: "),
                       [] { return PluginManagerSingleton::initialize(); });
}

QCoro::Task<> AppContext::initialize()
{
    return m_startup->run();
}

void AppContext::teardown()
{
    m_providers.teardown();
}
