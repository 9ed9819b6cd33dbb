/*
 * Builds and paints a rounded message box whose colour and icon follow its kind. inkOf() gives the
 * one colour that recolor() puts on the icon and title and from which paintEvent() tints the
 * background and border. The text setters keep label visibility and the accessible name in step
 * with the content, and a palette change runs recolor() again.
 */
#include "widgets/common/notice.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QColor inkOf(Notice::Kind kind, const theme::Colors &c)
{
    // Without a default label the compiler can warn when a new kind is not handled; the return
    // after the switch covers values outside the enum.
    switch (kind) {
    case Notice::Kind::error:
        return c.error;
    case Notice::Kind::warning:
        return c.warning;
    case Notice::Kind::success:
        return c.success;
    case Notice::Kind::info:
        return c.accent;
    }
    return c.accent;
}

QString iconOf(Notice::Kind kind)
{
    switch (kind) {
    case Notice::Kind::error:
        return QStringLiteral("error");
    case Notice::Kind::warning:
        return QStringLiteral("warning");
    case Notice::Kind::success:
        return QStringLiteral("check_circle");
    case Notice::Kind::info:
        return QStringLiteral("info");
    }
    return QStringLiteral("info");
}
} // namespace

Notice::Notice(Kind kind, QWidget *parent)
    : QFrame(parent)
    , m_kind(kind)
    , m_icon(new IconLabel(iconOf(kind), 20, this))
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    layout->addLayout(texts, 1);
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    // Hidden until setTitle() brings a non-empty title, so a notice without one keeps no empty
    // row.
    m_title->hide();
    // Both wrap: a long title in a narrow window is cut otherwise.
    m_title->setWordWrap(true);
    m_text->setWordWrap(true);
    // Error texts quote file names and tool output; none of it is markup.
    m_title->setTextFormat(Qt::PlainText);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recolor();
}

void Notice::setIconName(const QString &name)
{
    m_icon->setIconName(name);
}

void Notice::setKind(Kind kind)
{
    m_kind = kind;
    // This replaces an icon given through setIconName(), so a custom icon has to be set again
    // after the kind changes.
    m_icon->setIconName(iconOf(kind));
    recolor();
    // recolor() reaches only the child widgets; the background and border are painted by the
    // notice itself and need their own repaint.
    update();
}

void Notice::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    // The title is the accessible name, with the text standing in when there is no title.
    // setText() applies the same rule, so the two setters may be called in either order.
    setAccessibleName(title.isEmpty() ? m_text->text() : title);
}

void Notice::setText(const QString &text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    if (m_title->text().isEmpty())
        setAccessibleName(text);
    setAccessibleDescription(text);
}

QString Notice::title() const
{
    return m_title->text();
}

QString Notice::text() const
{
    return m_text->text();
}

QPushButton *Notice::setAction(const QString &label)
{
    // The button is made once and reused: a second call changes the label and returns the same
    // button, with its earlier connections still in place. Connecting again after each call would
    // run the slot several times per click.
    if (!m_action) {
        m_action = new QPushButton(this);
        // The cast holds because the constructor installs a QHBoxLayout; changing the outer
        // layout's type means changing this too.
        static_cast<QHBoxLayout *>(layout())->addWidget(m_action, 0, Qt::AlignVCenter);
    }
    m_action->setText(label);
    m_action->setAccessibleName(label);
    return m_action;
}

void Notice::changeEvent(QEvent *event)
{
    // recolor() sets the palette of the title, not of the notice, so it does not set off this
    // event again.
    if (event->type() == QEvent::PaletteChange)
        recolor();
    QFrame::changeEvent(event);
}

void Notice::recolor()
{
    const QColor ink = inkOf(m_kind, theme::colors(palette()));
    m_icon->setColor(ink);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, ink);
    m_title->setPalette(p);
}

void Notice::paintEvent(QPaintEvent *)
{
    const QColor ink = inkOf(m_kind, theme::colors(palette()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the middle of the one-pixel border on the centre of the outermost
    // pixels, which keeps straight edges sharp and unclipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, theme::Colors::tint(ink, 0.10));
    painter.setPen(QPen(theme::Colors::tint(ink, 0.45), 1));
    painter.drawPath(shape);
}
