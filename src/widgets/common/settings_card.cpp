/*
 * Builds settings rows, each with an icon, a title over an optional subtitle and a place for
 * controls, and stacks them in a card with thin dividers. The card keeps two lists in step:
 * m_dividers[i - 1] belongs above m_rows[i]. Rows should be shown and hidden through
 * setRowVisible(), since hiding one directly does not run refreshDividers().
 */
#include "widgets/common/settings_card.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsRow::SettingsRow(const QString &iconName, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(this))
    , m_controls(new QHBoxLayout)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(14);
    auto *icon = new IconLabel(iconName, 20, this);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch of 1 gives the texts the spare width, which keeps the controls at the far edge.
    layout->addLayout(texts, 1);
    m_controls->setSpacing(8);
    layout->addLayout(m_controls);

    QFont small = m_subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    m_subtitle->setFont(small);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText); // paths are shown as they are, never as markup
    m_subtitle->hide();
    m_title->setWordWrap(true);
    setAccessibleName(title);
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString SettingsRow::subtitle() const
{
    return m_subtitle->text();
}

QString SettingsRow::title() const
{
    return m_title->text();
}

void SettingsRow::addControl(QWidget *control)
{
    m_controls->addWidget(control, 0, Qt::AlignVCenter);
}

SettingsCard::SettingsCard(QWidget *parent)
    : Card(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
}

SettingsRow *SettingsCard::addRow(SettingsRow *row)
{
    addWidget(row);
    return row;
}

QWidget *SettingsCard::addWidget(QWidget *widget)
{
    // The first row gets no divider, so there is one divider fewer than rows.
    if (!m_rows.isEmpty()) {
        auto *divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        divider->setBackgroundRole(QPalette::Midlight);
        m_layout->addWidget(divider);
        m_dividers.append(divider);
    }
    widget->setParent(this);
    m_layout->addWidget(widget);
    m_rows.append(widget);
    refreshDividers();
    return widget;
}

void SettingsCard::setRowVisible(QWidget *row, bool visible)
{
    row->setVisible(visible);
    refreshDividers();
}

void SettingsCard::refreshDividers()
{
    // A divider stands before every visible row except the first visible one.
    bool seenVisible = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // isHidden() asks for the row's own flag, while isVisible() is false for every row until
        // the window is shown. With three rows and the first hidden, the divider above the second
        // is hidden and the one above the third is shown.
        const bool visible = !m_rows[i]->isHidden();
        if (i > 0)
            m_dividers[i - 1]->setVisible(visible && seenVisible);
        seenVisible = seenVisible || visible;
    }
}
