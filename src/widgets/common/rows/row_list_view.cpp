#include "widgets/common/rows/row_list_view.h"

#include "widgets/common/rows/row_widget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

RowListView::RowListView(RowFactory factory, QWidget *parent)
    : QScrollArea(parent)
    , m_factory(std::move(factory))
    , m_container(new QWidget)
    , m_layout(new QVBoxLayout(m_container))
    , m_indicator(new QWidget(m_container))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->addStretch(1);
    setWidget(m_container);
    // The line that shows where a dragged row will land; above the rows, outside the layout.
    m_indicator->setObjectName(QStringLiteral("dropIndicator"));
    m_indicator->setAutoFillBackground(true);
    m_indicator->setBackgroundRole(QPalette::Highlight);
    m_indicator->hide();
}

RowListView::~RowListView()
{
    if (m_dragging)
        QApplication::restoreOverrideCursor();
}

void RowListView::setModel(QAbstractItemModel *model)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        const auto resync = [this] { sync(); };
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, resync)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, resync)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, resync)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, resync)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, resync)
                      << connect(model, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &top, const QModelIndex &bottom) {
                                     bindRows(top.row(), bottom.row());
                                 });
    }
    sync();
}

RowWidget *RowListView::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void RowListView::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

QSize RowListView::sizeHint() const
{
    // QScrollArea remembers its content's first size hint, taken while the list was empty.
    const int frame = 2 * frameWidth();
    return {QScrollArea::sizeHint().width(), m_container->sizeHint().height() + frame};
}

void RowListView::setRowMargins(const QMargins &margins)
{
    m_layout->setContentsMargins(margins);
}

void RowListView::sync()
{
    // Rows changed under a drag: what was grabbed may now be another entry.
    if (m_dragging)
        endDrag(false);
    const int wanted = m_model ? m_model->rowCount() : 0;
    while (m_rows.size() < wanted) {
        RowWidget *row = m_factory(m_container);
        m_layout->insertWidget(static_cast<int>(m_rows.size()), row);
        row->dragHandle()->installEventFilter(this);
        for (const auto &[key, step] : {std::pair{Qt::Key_Up, -1}, std::pair{Qt::Key_Down, 1}}) {
            auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | key), row);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, row, step = step] { moveByKey(row, step); });
        }
        row->show();
        m_rows.append(row);
    }
    while (m_rows.size() > wanted) {
        RowWidget *row = m_rows.takeLast();
        m_layout->removeWidget(row);
        row->hide();
        // Later: the row may be the one whose button started this change.
        row->deleteLater();
    }
    if (m_pressedRow >= wanted)
        m_pressedRow = -1;
    bindRows(0, wanted - 1);
    updateGeometry();
}

void RowListView::bindRows(int first, int last)
{
    if (!m_model)
        return;
    for (int i = std::max(first, 0); i <= last && i < m_rows.size(); ++i)
        m_rows[i]->bind(m_model->index(i, 0));
}

bool RowListView::canDrag(int row) const
{
    return m_model && row >= 0 && row < m_model->rowCount()
        && m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsDragEnabled);
}

int RowListView::rowOfHandle(const QObject *handle) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->dragHandle() == handle)
            return i;
    }
    return -1;
}

int RowListView::slotAt(const QPoint &containerPos) const
{
    int slot = 0;
    for (const RowWidget *row : m_rows) {
        if (row->geometry().center().y() < containerPos.y())
            ++slot;
    }
    return slot;
}

void RowListView::showIndicator(int slot)
{
    m_slot = slot;
    if (!movesRow(m_pressedRow, slot) || m_rows.isEmpty()) {
        m_indicator->hide();
        return;
    }
    const int gap = m_layout->spacing();
    int y = 0;
    if (slot == 0)
        y = m_rows.first()->geometry().top() - gap / 2;
    else if (slot >= m_rows.size())
        y = m_rows.last()->geometry().bottom() + gap / 2;
    else
        y = (m_rows[slot - 1]->geometry().bottom() + m_rows[slot]->geometry().top()) / 2;
    const QRect first = m_rows.first()->geometry();
    m_indicator->setGeometry(first.left(), std::max(0, y - 1), first.width(), 3);
    m_indicator->show();
    m_indicator->raise();
}

void RowListView::endDrag(bool drop)
{
    const int from = m_pressedRow;
    const int slot = m_slot;
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_pressedRow = -1;
    m_slot = -1;
    m_indicator->hide();
    if (!wasDragging)
        return;
    QApplication::restoreOverrideCursor();
    if (drop && movesRow(from, slot))
        Q_EMIT moveRequested(from, slot);
}

bool RowListView::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area filters its content widget too, and a row that ignores a press (a card
    // that is its own handle) passes it on to that widget: only a handle's own events count.
    if (rowOfHandle(watched) < 0) {
        // A row grew (a longer text, a progress line shown): the list's own size hint follows,
        // which the scroll area would not pass on.
        if (watched == m_container && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressedRow = rowOfHandle(watched);
            m_pressPos = mouse->globalPosition().toPoint();
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressedRow < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging) {
            // A row that may not move is not lifted at all: nothing suggests it could go elsewhere.
            if ((global - m_pressPos).manhattanLength() < QApplication::startDragDistance() || !canDrag(m_pressedRow))
                return false;
            m_dragging = true;
            QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        }
        const QPoint inContainer = m_container->mapFromGlobal(global);
        showIndicator(slotAt(inContainer));
        ensureVisible(inContainer.x(), inContainer.y(), 0, 30);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragging) {
            // A row let go beside the list stays where it was.
            const QPoint inViewport = viewport()->mapFromGlobal(
                static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            endDrag(viewport()->rect().adjusted(-40, -40, 40, 40).contains(inViewport));
        }
        m_pressedRow = -1;
        return false; // the handle still sees its release, so a pressed button comes up again
    }
    default:
        return false;
    }
}

void RowListView::moveByKey(RowWidget *row, int step)
{
    const int from = static_cast<int>(m_rows.indexOf(row));
    const int to = from + step;
    if (from < 0 || to < 0 || to >= m_rows.size() || !canDrag(from))
        return;
    const QMap<int, QVariant> moved = m_model->itemData(m_model->index(from, 0));
    Q_EMIT moveRequested(from, step < 0 ? to : to + 1);
    // The keyboard follows the entry, when the owner did move it.
    if (m_model && to < m_rows.size() && m_model->itemData(m_model->index(to, 0)) == moved)
        m_rows[to]->focusTarget()->setFocus(Qt::ShortcutFocusReason);
}
