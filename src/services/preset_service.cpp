#include "services/preset_service.h"

#include "base/support/box_store.h"

PresetService &PresetService::instance()
{
    static PresetService service;
    return service;
}

QCoro::Task<> PresetService::init()
{
    // A handle from a store that has since been replaced is no longer open.
    if (!m_box || m_storeGeneration != BoxStore::generation()) {
        m_box = &BoxStore::instance().openBox(QStringLiteral("presets"));
        m_storeGeneration = BoxStore::generation();
    }
    co_return;
}
