#pragma once

#include "base/support/provider_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

class ConvertService;
class EditService;
class LogService;
class TaskQueueService;
class FFmpegWrapper;
class FFprobeWrapper;
class ProcessManager;
class StartupSequence;

// The long-lived services, created once in a fixed order and wired by constructor
// arguments, the registry of state objects, and the guarded initialisation sequence.
// The GUI and the command-line tool share it, so both take the same road.
class AppContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppContext)

public:
    explicit AppContext(QObject *parent = nullptr);
    ~AppContext() override;

    LogService &logService() { return *m_logService; }
    FFmpegWrapper &ffmpeg() { return *m_ffmpeg; }
    ConvertService &convertService() { return *m_convertService; }
    EditService &editService() { return *m_editService; }
    TaskQueueService &taskQueue() { return *m_taskQueue; }
    // The runner under the shared FFprobe wrapper.
    ProcessManager &probeRunner() { return *m_probeRunner; }
    // The FFprobe wrapper shared by the file list and the convert service.
    FFprobeWrapper &ffprobe() { return *m_ffprobe; }

    ProviderRegistry &providers() { return m_providers; }
    StartupSequence &startupSequence() { return *m_startup; }

    // Runs the initialisation steps; callers start it without waiting for it.
    QCoro::Task<> initialize();

    // Disposes the state objects that were created, newest first.
    void teardown();

private:
    void registerProviders();
    void addStartupSteps();

    LogService *m_logService;
    FFmpegWrapper *m_ffmpeg;
    ProcessManager *m_probeRunner;
    FFprobeWrapper *m_ffprobe;
    ConvertService *m_convertService;
    EditService *m_editService;
    TaskQueueService *m_taskQueue;
    ProviderRegistry m_providers;
    StartupSequence *m_startup;
};
