#pragma once

// How assistive technology meets the window's drop-downs on Linux: named by the row they stand
// in ("테마"), with the chosen entry as their value. Qt's own interface gives a Linux drop-down
// its current entry as its name, so a screen reader says "어두운 모드" and never what it sets.
namespace comboaccessibility {

// Idempotent; call before the first drop-down is made.
void install();

} // namespace comboaccessibility
