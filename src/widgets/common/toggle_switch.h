#pragma once

#include <QAbstractButton>

// An on/off switch: a pill-shaped track with a knob, accent-filled when on. Space toggles it.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
