#pragma once

#include <QCoro/QCoroTask>

#include "base/support/box_store.h"

// The preset store: holds the box "presets" once it has been opened at start-up.
class PresetService final
{
public:
    static PresetService &instance();

    QCoro::Task<> init();
    // The open box, or nothing before init (or after its store was replaced).
    Box *box() const { return m_storeGeneration == BoxStore::generation() ? m_box : nullptr; }

private:
    PresetService() = default;
    Box *m_box = nullptr;
    int m_storeGeneration = -1;
};
