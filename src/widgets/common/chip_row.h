#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "widgets/common/choice_accessibility.h"

class OptionChip;

// A row of choice chips, one of which is usually on: the recipe's options, the edit tabs'
// presets, the edit page's tab bar, the batch list's filter. The chips are checkable only for
// drawing: a click (or a screen reader's press) reports the chip's index and leaves the checks
// to whoever shows the state, so a chip never looks chosen when the state did not change.
class ChipRow final : public QWidget
{
    Q_OBJECT

public:
    // Whether the chips wrap onto more lines when the row is narrow, or stay on one line (a
    // tab bar, which scrolls no further than its window allows).
    enum class Flow { wrap, line };

    explicit ChipRow(QWidget *parent = nullptr, choiceaccessibility::Kind kind = choiceaccessibility::Kind::radio,
                     Flow flow = Flow::wrap);

    OptionChip *addChip(const QString &text, const QString &objectName = {});
    // Filled chips: the chosen one solid accent, the others light grey (tabs, edit choices).
    void setFilled(bool filled);
    OptionChip *chip(int index) const { return m_chips.value(index); }
    int count() const { return static_cast<int>(m_chips.size()); }
    // -1 turns every chip off.
    void setCurrentIndex(int index);
    int currentIndex() const;

Q_SIGNALS:
    void chosen(int index);

private:
    choiceaccessibility::Kind m_kind;
    bool m_filled = false;
    QList<OptionChip *> m_chips;
};
