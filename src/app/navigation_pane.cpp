/*
 * Draws the navigation items and keeps one of them current. addItem() gives each item its index
 * and wires its click to setCurrentIndex(), which brings m_current and the checked states into
 * line; the items paint themselves from that checked state and their own hover flag. A click that
 * changes the index also emits currentIndexChanged, while a direct call to setCurrentIndex()
 * changes the selection silently.
 */
#include "app/navigation_pane.h"

#include "widgets/common/choice_accessibility.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class NavigationItem final : public QAbstractButton
{
public:
    NavigationItem(const QString &iconName, const QString &text, QWidget *parent)
        : QAbstractButton(parent)
        , m_iconName(iconName)
    {
        choiceaccessibility::mark(this, choiceaccessibility::Kind::pageTab);
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Colors &c = theme::colors(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
        if (isChecked() || m_hovered) {
            QPainterPath shape;
            shape.addRoundedRect(box, 6, 6);
            // Checked wins over hovered: the current item keeps its accent tint under the pointer.
            painter.fillPath(shape, isChecked() ? theme::Colors::tint(c.accent, 0.12) : c.hover);
        }
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.accent);
            // The accent bar is centred on the box: at the fixed height of 40 the box spans y 2 to
            // 38, its centre is 20, and the bar runs from 12 to 28.
            painter.drawRoundedRect(QRectF(box.left(), box.center().y() - 8, 3, 16), 1.5, 1.5);
        }
        if (theme::showsFocusRing(this)) {
            painter.setPen(QPen(c.accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 6, 6);
        }
        icons::paint(painter, QRectF(box.left() + 14, box.center().y() - 10, 20, 20), m_iconName,
                     isChecked() ? c.accent : c.text);
        // A copy of the widget's font, so the heavier weight lasts for this paint and does not
        // stay once the item is unchecked.
        QFont label = font();
        if (isChecked())
            label.setWeight(QFont::DemiBold);
        painter.setFont(label);
        painter.setPen(c.text);
        // The box starts at x 6, so the icon covers x 20 to 40 and the text begins at 52, leaving
        // a gap of 12.
        painter.drawText(box.adjusted(46, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_iconName;
    bool m_hovered = false;
};

NavigationPane::NavigationPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationPane"));
    setFixedWidth(208);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(2);

    auto *title = new QLabel(QStringLiteral("Quorvel Pro"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setContentsMargins(20, 4, 8, 14);
    layout->addWidget(title);

    layout->addWidget(addItem(QStringLiteral("swap_horiz"), QStringLiteral("변환"), QStringLiteral("navConvert")));
    layout->addWidget(addItem(QStringLiteral("content_cut"), QStringLiteral("편집"), QStringLiteral("navEdit")));
    layout->addStretch(1);
    auto *separator = new QFrame(this);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    // A palette role rather than a fixed colour, so the separator follows a change of theme.
    separator->setBackgroundRole(QPalette::Midlight);
    layout->addWidget(separator);
    layout->addSpacing(4);
    layout->addWidget(addItem(QStringLiteral("settings"), QStringLiteral("설정"), QStringLiteral("navSettings")));
    // m_current is 0 already, but no item is checked until this call. It has to follow the
    // addItem() calls, since an index without an item is ignored.
    setCurrentIndex(0);
}

NavigationItem *NavigationPane::addItem(const QString &iconName, const QString &text, const QString &objectName)
{
    auto *item = new NavigationItem(iconName, text, this);
    item->setObjectName(objectName);
    // The size before appending is the new item's index, so the order of the addItem() calls fixes
    // the numbers that listeners receive: 0 for "변환", 1 for "편집", 2 for "설정".
    const int index = static_cast<int>(m_items.size());
    m_items.append(item);
    connect(item, &QAbstractButton::clicked, this, [this, index] {
        // Qt toggles a checkable button before it emits clicked, so a click on the current item
        // has just unchecked it. setCurrentIndex() therefore runs even when nothing changes, to
        // check it again. The comparison comes first because that call overwrites m_current.
        const bool changed = index != m_current;
        setCurrentIndex(index);
        if (changed)
            Q_EMIT currentIndexChanged(index);
    });
    return item;
}

QAbstractButton *NavigationPane::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// An index out of range leaves the selection as it was. Every item is set, not just the old and
// new one, which also repairs a state that a click has toggled.
void NavigationPane::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_current = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(i == index);
}

void NavigationPane::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Up ? -1 : (event->key() == Qt::Key_Down ? 1 : 0);
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->hasFocus()) {
            // Clamped, not wrapped: with three items, a step down from index 2 gives qBound(0, 3,
            // 2) and stays at 2. Focus moves, but the current page does not.
            m_items[qBound(0, i + step, static_cast<int>(m_items.size()) - 1)]->setFocus();
            return;
        }
    }
}

void NavigationPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const theme::Colors &c = theme::colors(palette());
    painter.fillRect(rect(), theme::isDark(palette()) ? c.page.lighter(118) : c.page.darker(103));
    painter.setPen(c.divider);
    // The last pixel column inside the pane: x 207 at the fixed width of 208.
    painter.drawLine(width() - 1, 0, width() - 1, height());
}
