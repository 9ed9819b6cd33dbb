#pragma once

#include <QProxyStyle>

// Fusion with the window's own slider: a thin track in the outline colour, the part up to the
// handle in the accent, and a round handle with an accent ring. Fusion draws both from the
// window colour, which leaves track and handle all but invisible in the dark theme.
class ThemeStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    explicit ThemeStyle(QStyle *base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
