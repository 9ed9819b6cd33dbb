#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>

class QAbstractItemModel;
class QVBoxLayout;
class RowWidget;

// A vertical list of row widgets over a model, for lists short enough that a widget per row is
// cheap (the merge list, the batch queue) and whose rows hold real buttons that the keyboard
// reaches. A row whose model flags include ItemIsDragEnabled can be dragged by its handle to
// another place, or moved with Alt+↑ and Alt+↓. The view never moves a row itself: it asks its
// owner through moveRequested, the owner changes its state, and the model follows.
class RowListView final : public QScrollArea
{
    Q_OBJECT

public:
    using RowFactory = std::function<RowWidget *(QWidget *parent)>;

    explicit RowListView(RowFactory factory, QWidget *parent = nullptr);
    ~RowListView() override;

    void setModel(QAbstractItemModel *model);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    RowWidget *row(int index) const;
    void setSpacing(int spacing);
    // Room around the rows, inside the scrolled area.
    void setRowMargins(const QMargins &margins);
    bool isDragging() const { return m_dragging; }
    // As tall as all rows, so a short list takes only its rows' room in a layout; a layout
    // that has less room gives less, and the list scrolls.
    QSize sizeHint() const override;

Q_SIGNALS:
    // Row `from` was dropped at `slot`, a gap counted in the list as it was before the move: 0
    // before the first row, rowCount() after the last. A drop that would leave the row where
    // it was is not reported.
    void moveRequested(int from, int slot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void bindRows(int first, int last);
    bool canDrag(int row) const;
    int rowOfHandle(const QObject *handle) const;
    int slotAt(const QPoint &containerPos) const;
    bool movesRow(int from, int slot) const { return slot >= 0 && slot != from && slot != from + 1; }
    void showIndicator(int slot);
    void endDrag(bool drop);
    void moveByKey(RowWidget *row, int step);

    RowFactory m_factory;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    QWidget *m_container;
    QVBoxLayout *m_layout;
    QWidget *m_indicator;
    QList<RowWidget *> m_rows;
    int m_pressedRow = -1;
    QPoint m_pressPos; // global
    bool m_dragging = false;
    int m_slot = -1;
};
