#include "services/preset_service.h"

#include "core/support/box_store.h"

PresetService &PresetService::instance()
{
    static PresetService service;
    return service;
}

QCoro::Task<> PresetService::init()
{
    if (!m_box)
        m_box = &BoxStore::instance().openBox(QStringLiteral("presets"));
    co_return;
}
