/*
 * Scans each chunk for terminators and keeps the unterminated tail in m_pending, which the next
 * feed extends. Call finish after the last chunk, or that tail is lost; it also resets the state,
 * so another stream can follow.
 */
#include "engine/process/line_splitter.h"

#include "base/support/utf8.h"

LineSplitter::Line LineSplitter::decode(QByteArrayView bytes)
{
    if (auto text = decodeUtf8Strict(bytes))
        return {std::move(*text), false};
    return {decodeUtf8Lossy(bytes), true};
}

std::vector<LineSplitter::Line> LineSplitter::feed(QByteArrayView chunk)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    if (m_skipLineFeed && !chunk.isEmpty()) {
        m_skipLineFeed = false;
        if (chunk.front() == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r')
            continue;
        m_pending.append(chunk.sliced(start, i - start));
        lines.push_back(decode(m_pending));
        m_pending.clear();
        // Chunks "a\r" and "\nb" give one line, "a", with "b" left pending: without the flag, the
        // "\n" would add an empty line.
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == '\n')
                    ++i;
            } else {
                m_skipLineFeed = true;
            }
        }
        start = i + 1;
    }
    m_pending.append(chunk.sliced(start));
    return lines;
}

std::optional<LineSplitter::Line> LineSplitter::finish()
{
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    Line last = decode(m_pending);
    m_pending.clear();
    return last;
}
