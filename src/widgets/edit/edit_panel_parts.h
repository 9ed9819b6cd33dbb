#pragma once

#include <QString>

#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class Notice;
class ToolbarButton;

// Pieces every edit tab is built from, so the five tabs share their margins and their apply
// buttons look alike.
namespace edit_parts {

// Makes `area` a frameless, vertically scrolling tab and returns the column its content goes
// into (the content widget is the layout's parent).
QVBoxLayout *scrollingColumn(QScrollArea *area);
// The accent-filled button that starts an edit, on a row of its own.
ToolbarButton *applyButton(const QString &iconName, const QString &text, const QString &objectName, QBoxLayout *column);
// Why an edit cannot be applied to this file, under its apply button; hidden until there is a
// reason.
Notice *refusalNotice(const QString &objectName, QBoxLayout *column);
// The apply button and its notice follow the edit state's answer: disabled with the reason
// said (also as the button's tooltip), or enabled with nothing said.
void showRefusal(ToolbarButton *apply, Notice *notice, const std::optional<QString> &reason);
// A row for chips or fields, left-aligned, added to `column`.
QBoxLayout *row(QBoxLayout *column);
} // namespace edit_parts
