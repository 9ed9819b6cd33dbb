#include "core/app/app_context.h"

#include "core/process/process_manager.h"
#include "core/support/startup_sequence.h"

AppContext::AppContext(QObject *parent)
    : QObject(parent)
    , m_probeRunner(new ProcessManager(this))
    , m_startup(new StartupSequence(this))
{
    registerProviders();
    addStartupSteps();
}

AppContext::~AppContext()
{
    teardown();
}

void AppContext::registerProviders()
{
    // State objects are registered here in their fixed order as they come to exist.
}

void AppContext::addStartupSteps()
{
    // Guarded initialisation steps are added here in their fixed order as their services
    // come to exist.
}

QCoro::Task<> AppContext::initialize()
{
    return m_startup->run();
}

void AppContext::teardown()
{
    m_providers.teardown();
}
