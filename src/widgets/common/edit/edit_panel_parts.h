#pragma once

#include <QString>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ToolbarButton;

// Pieces every edit tab is built from, so the five tabs share their margins and their apply
// buttons look alike.
namespace edit_parts {

// Makes `area` a frameless, vertically scrolling tab and returns the column its content goes
// into (the content widget is the layout's parent).
QVBoxLayout *scrollingColumn(QScrollArea *area);
// The accent-filled button that starts an edit, on a row of its own.
ToolbarButton *applyButton(const QString &iconName, const QString &text, const QString &objectName, QBoxLayout *column);
// A row for chips or fields, left-aligned, added to `column`.
QBoxLayout *row(QBoxLayout *column);
// The picker filter for files to edit or merge: the containers the edits are made for.
QString editableFilesFilter();
} // namespace edit_parts
