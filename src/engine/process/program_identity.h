#pragma once

#include <QString>

// A program's path with what changes whenever it is replaced: the real file's size, its
// modification time and the time its entry last changed (which a copy that keeps the
// modification time still moves). What a program made is kept under this, so an update or
// a reinstall at the same path makes it anew.
QString programIdentity(const QString &program);
