#include "widgets/common/rows/elided_label.h"

#include <QEvent>
#include <QTextLayout>

#include <cmath>

namespace {
// The height of a line holding Hangul and Latin letters. Korean glyphs come from a fallback font
// with a taller line, so a Latin-only name would otherwise make a shorter row than a Korean one.
int mixedLineHeight(const QFont &font)
{
    QTextLayout layout(QStringLiteral("가Ag"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::ceil(line.height()));
}
} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // names and error texts are never markup
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (m_textSet && text == m_fullText)
        return;
    m_textSet = true;
    m_fullText = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, lineHeight()};
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_fullText) + 2, lineHeight()};
}

int ElidedLabel::lineHeight() const
{
    const QMargins margins = contentsMargins();
    return std::max(QLabel::sizeHint().height(),
                    mixedLineHeight(font()) + margins.top() + margins.bottom() + 2 * margin());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Line breaks in a one-line label would make the row taller; they read as spaces here.
    QString flat = m_fullText;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QLabel::setText(fontMetrics().elidedText(flat, m_mode, std::max(width(), 0)));
}
