/*
 * Creates the labels that the panels share. Each takes the font the new label starts with and
 * scales its point size, so the texts keep their proportions when the application font changes
 * size. The parent passed in owns the label.
 */
#include "widgets/convert/panel_parts.h"

#include <QLabel>

namespace panelparts {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * 0.95);
    label->setFont(font);
    return label;
}

QLabel *muted(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // A palette role instead of a fixed colour, so the dimmed text follows a change of palette.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    return label;
}

} // namespace panelparts
