#include "widgets/convert/panel_parts.h"

#include "widgets/common/option_chip.h"
#include "widgets/common/flow_layout.h"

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

ChipRow::ChipRow(QWidget *parent)
    : QWidget(parent)
{
    new FlowLayout(this, 8);
}

OptionChip *ChipRow::addChip(const QString &text, const QString &objectName)
{
    auto *chip = new OptionChip(text, this);
    chip->setObjectName(objectName);
    const int index = static_cast<int>(m_chips.size());
    m_chips.append(chip);
    layout()->addWidget(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, index] {
        // The click flipped the chip's check; the state shown decides it, not the click.
        m_chips[index]->setChecked(!m_chips[index]->isChecked());
        Q_EMIT chosen(index);
    });
    return chip;
}

void ChipRow::setCurrentIndex(int index)
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == index);
}

int ChipRow::currentIndex() const
{
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i]->isChecked())
            return i;
    return -1;
}
