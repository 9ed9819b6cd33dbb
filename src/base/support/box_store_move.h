#pragma once

#include <QString>

// Moves the box store file from the folder an earlier version kept it in to the folder it
// belongs in now, once, without ever losing it: the store is copied whole (its write-ahead log
// included) to a temporary name beside the new place, checked, renamed into place, and only
// then are the old files removed. Nothing is moved when the old folder has no store or the new
// one already has one. Returns the folder to open: the new one, or the old one when the move
// failed (the user's presets and history stay where they were, and the next start tries again).
QString moveBoxStore(const QString &fromFolder, const QString &toFolder);
