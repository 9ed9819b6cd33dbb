#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Cuts a byte stream into text lines at "\n", "\r\n" and a lone "\r" (FFmpeg redraws its
// status line with carriage returns, so every redraw becomes a line of its own).
// Splitting happens on bytes before decoding: neither byte can occur inside a multi-byte
// UTF-8 sequence, so a character split across two chunks is still decoded whole.
class LineSplitter final
{
public:
    struct Line
    {
        QString text;
        // The line's bytes were not valid UTF-8; `text` then holds replacement characters.
        bool malformed = false;
    };

    // Returns the lines completed by this chunk, in order.
    std::vector<Line> feed(QByteArrayView chunk);
    // Ends the stream: returns the last line if it had no terminator.
    std::optional<Line> finish();

private:
    static Line decode(QByteArrayView bytes);

    QByteArray m_pending;
    bool m_skipLineFeed = false; // the previous chunk ended in "\r"; a leading "\n" belongs to it
};
