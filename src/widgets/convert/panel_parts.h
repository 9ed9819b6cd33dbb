#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class OptionChip;
class QLabel;

// Small pieces the settings panels are built of, so every panel labels and spaces its fields
// alike.
namespace panelparts {

// A field's caption ("코덱", "해상도"): semi-bold, a little smaller than the text.
QLabel *caption(const QString &text, QWidget *parent);
// A dimmed explanation under a field.
QLabel *muted(QWidget *parent, const QString &objectName = {});
// A panel's title: bold.
QLabel *title(const QString &text, QWidget *parent);

} // namespace panelparts

// A wrapping row of choice chips, one of which is usually on. The chips are checkable only
// for drawing: a click reports the chip's index and leaves the checks to whoever shows the
// state, which is the record the panel was given.
class ChipRow final : public QWidget
{
    Q_OBJECT

public:
    explicit ChipRow(QWidget *parent = nullptr);

    OptionChip *addChip(const QString &text, const QString &objectName = {});
    OptionChip *chip(int index) const { return m_chips.value(index); }
    int count() const { return static_cast<int>(m_chips.size()); }
    // -1 turns every chip off.
    void setCurrentIndex(int index);
    int currentIndex() const;

Q_SIGNALS:
    void chosen(int index);

private:
    QList<OptionChip *> m_chips;
};
