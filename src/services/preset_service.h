#pragma once

#include <QCoro/QCoroTask>

class Box;

// The preset store: holds the box "presets" once it has been opened at start-up.
class PresetService final
{
public:
    static PresetService &instance();

    QCoro::Task<> init();
    Box *box() const { return m_box; }

private:
    PresetService() = default;
    Box *m_box = nullptr;
};
