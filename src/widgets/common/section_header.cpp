/*
 * Lays out an icon and a bold title and colours both with the theme's accent. The accent is
 * derived from this widget's palette, so changeEvent() runs recolor() again when that palette
 * changes.
 */
#include "widgets/common/section_header.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString &iconName, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(iconName, 18, this))
    , m_title(new QLabel(title, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 14, 4, 6);
    layout->setSpacing(8);
    layout->addWidget(m_icon);
    layout->addWidget(m_title);
    layout->addStretch(1);
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    setAccessibleName(title);
    recolor();
}

QString SectionHeader::title() const
{
    return m_title->text();
}

void SectionHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        recolor();
    QWidget::changeEvent(event);
}

void SectionHeader::recolor()
{
    const QColor accent = theme::colors(palette()).accent;
    m_icon->setColor(accent);
    // Set on the label, not on this widget: changing its own palette here would raise
    // PaletteChange from within the handler of that event.
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, accent);
    m_title->setPalette(p);
}
