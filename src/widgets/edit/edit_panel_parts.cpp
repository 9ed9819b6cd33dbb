/*
 * Builds the recurring pieces of a tab and puts them into its column. scrollingColumn() creates
 * that column; applyButton(), refusalNotice() and row() append to the one they are given, so the
 * order of calls is the order on screen. Nothing is stored here: the widgets belong to their Qt
 * parents, and the caller keeps the pointers that showRefusal() later needs.
 */
#include "widgets/edit/edit_panel_parts.h"

#include "widgets/common/notice.h"
#include "widgets/common/toolbar_button.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace edit_parts {

QVBoxLayout *scrollingColumn(QScrollArea *area)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(area);
    // The area must have its object name before this call: "resizePanel" gives
    // "resizePanelContent".
    content->setObjectName(area->objectName() + QStringLiteral("Content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 16, 28, 24);
    column->setSpacing(8);
    area->setWidget(content);
    return column;
}

ToolbarButton *applyButton(const QString &iconName, const QString &text, const QString &objectName, QBoxLayout *column)
{
    // The column must already be installed on a widget, since that widget becomes the button's
    // parent.
    auto *button = new ToolbarButton(iconName, text, column->parentWidget());
    button->setObjectName(objectName);
    button->setLook(ToolbarButton::Look::primary);
    button->setMinimumHeight(40);
    button->setMinimumWidth(180);
    column->addSpacing(16);
    auto *line = new QHBoxLayout;
    line->addWidget(button);
    line->addStretch(1);
    column->addLayout(line);
    return button;
}

Notice *refusalNotice(const QString &objectName, QBoxLayout *column)
{
    auto *notice = new Notice(Notice::Kind::warning, column->parentWidget());
    notice->setObjectName(objectName);
    notice->hide();
    column->addWidget(notice);
    return notice;
}

void showRefusal(ToolbarButton *apply, Notice *notice, const std::optional<QString> &reason)
{
    // Presence decides, not content: even an empty reason disables the button.
    apply->setEnabled(!reason);
    apply->setToolTip(reason.value_or(QString()));
    notice->setVisible(reason.has_value());
    if (reason)
        notice->setText(*reason);
}

QBoxLayout *row(QBoxLayout *column)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    column->addLayout(line);
    return line;
}

} // namespace edit_parts
