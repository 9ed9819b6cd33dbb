#pragma once

#include "widgets/common/card.h"

#include <QModelIndex>

// One row of a RowListView: a light widget that shows one row of the view's model. The view
// creates as many as the model has rows and keeps them: a change binds a row widget to its row
// again instead of replacing it, so focus and hover survive a progress tick.
class RowWidget : public Card
{
public:
    using Card::Card;

    // Shows the model's row `index`; called again whenever that row's data or position changes.
    virtual void bind(const QModelIndex &index) = 0;
    // The part that starts a drag when pressed: the whole row unless the row has a handle.
    virtual QWidget *dragHandle() { return this; }
    // Where the keyboard goes after the row has been moved with Alt+↑/↓.
    virtual QWidget *focusTarget() { return dragHandle(); }
};
