#pragma once

#include <QFrame>

// The one box of the window: a rounded rectangle in the card colour with a thin edge, and an
// accent edge while it holds the keyboard focus. File cards, rows of the merge and task lists,
// plugin cards and settings groups are all Cards, so both themes draw them alike.
class Card : public QFrame
{
    Q_OBJECT

public:
    explicit Card(QWidget *parent = nullptr, qreal radius = 8.0);

    // A card can stand without its box (the edit outcome shows its own notice instead).
    void setBoxShown(bool shown);
    bool isBoxShown() const { return m_boxShown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    bool m_boxShown = true;
};
