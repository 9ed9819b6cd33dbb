#pragma once

#include <QString>

class QFont;

// The text broken into at most `lines` lines of the given width, the last one cut with an
// ellipsis when the text goes on: an FFmpeg message on a card stays a message, not a log.
QString fitLines(const QString &text, const QFont &font, int width, int lines = 2);
