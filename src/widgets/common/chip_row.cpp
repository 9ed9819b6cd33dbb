/*
 * Builds a row of chips in a wrapping or one-line layout and reports clicks by index. The row's
 * user owns the check marks: a click is undone before chosen goes out, and setCurrentIndex() moves
 * the mark. Chips are appended and not removed, so the index captured at creation stays right.
 */
#include "widgets/common/chip_row.h"

#include "widgets/common/flow_layout.h"
#include "widgets/common/option_chip.h"

#include <QHBoxLayout>

ChipRow::ChipRow(QWidget *parent, choiceaccessibility::Kind kind, Flow flow)
    : QWidget(parent)
    , m_kind(kind)
{
    if (flow == Flow::wrap) {
        new FlowLayout(this, 8);
    } else {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
    }
}

OptionChip *ChipRow::addChip(const QString &text, const QString &objectName)
{
    auto *chip = new OptionChip(text, this);
    choiceaccessibility::mark(chip, m_kind);
    chip->setObjectName(objectName);
    chip->setAccessibleName(text);
    chip->setFilled(m_filled);
    const int index = static_cast<int>(m_chips.size());
    m_chips.append(chip);
    if (auto *line = qobject_cast<QHBoxLayout *>(layout())) {
        // The first chip also adds the stretch; chip 1 then goes in at index 1, ahead of it, so
        // the chips keep to the left.
        line->insertWidget(index, chip);
        if (index == 0)
            line->addStretch(1);
    } else {
        layout()->addWidget(chip);
    }
    connect(chip, &QAbstractButton::clicked, this, [this, index] {
        // The click flipped the chip's check; the state shown decides it, not the click.
        m_chips[index]->setChecked(!m_chips[index]->isChecked());
        // The check is restored by now, so a setCurrentIndex() made by a listener is not undone.
        Q_EMIT chosen(index);
    });
    return chip;
}

void ChipRow::setFilled(bool filled)
{
    m_filled = filled;
    for (OptionChip *chip : std::as_const(m_chips))
        chip->setFilled(filled);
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
