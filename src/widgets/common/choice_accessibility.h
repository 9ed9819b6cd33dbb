#pragma once

class QAbstractButton;

// How assistive technology meets the window's choice controls (chips, segments, navigation
// items, tab chips): as a radio button or a page tab with its checked state, whose actions do
// exactly what a click does. Qt's own button interface "toggles" a checkable button, which
// changes its look without telling anyone who listens for the click: two chips would show as
// chosen and the recipe would not change.
namespace choiceaccessibility {

enum class Kind { radio, pageTab };

// Call first thing in the button's constructor (before its text or name is set, which may
// already make its accessible interface); the kind may be changed later.
void mark(QAbstractButton *button, Kind kind);

} // namespace choiceaccessibility
