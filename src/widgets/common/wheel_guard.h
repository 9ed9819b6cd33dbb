#pragma once

#include <QObject>

// The mouse wheel over a slider, spin box or drop-down that does not have the keyboard focus
// scrolls the page it sits in instead of changing the value: a user scrolling through the
// recipe must not change the CRF (or drop the preset) on the way. A control the user has
// clicked or tabbed into still takes the wheel. Installed on the application by the window.
class WheelGuard final : public QObject
{
    Q_OBJECT

public:
    explicit WheelGuard(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
