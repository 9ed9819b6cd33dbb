/*
 * Draws a one-line progress display by rewriting the same terminal row, measuring text in display
 * columns instead of characters. Whether to draw is settled once, at construction, from the quiet
 * flag shared by the process and from standard error being a terminal, so the flag has to be set
 * before the object is made.
 */
#include "cli/progress_line.h"

#include "base/platform/terminal.h"

#include <QList>
#include <QTextStream>

namespace {

// East Asian wide characters: Hangul, CJK ideographs and their punctuation, full-width forms.
int widthOf(char32_t c)
{
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

bool g_quiet = false;

} // namespace

void ProgressLine::setQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool ProgressLine::isQuiet()
{
    return g_quiet;
}

ProgressLine::ProgressLine(QTextStream &err)
    : m_err(err)
    , m_live(!g_quiet && isTerminal(stderr))
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

int ProgressLine::displayWidth(const QString &text)
{
    int width = 0;
    for (const uint c : text.toUcs4())
        width += widthOf(c);
    return width;
}

// A limit of zero or less means no cutting. One column is kept for the ellipsis: with 4 columns,
// "a한글b" (6 wide) keeps "a한" at width 3, since the next syllable would reach 5, and returns "a한…".
QString ProgressLine::fitted(const QString &text, int columns)
{
    if (columns <= 0 || displayWidth(text) <= columns)
        return text;
    QString kept;
    int width = 0;
    for (const uint c : text.toUcs4()) {
        if (width + widthOf(c) > columns - 1)
            break;
        width += widthOf(c);
        const char32_t one = c;
        kept += QString::fromUcs4(&one, 1);
    }
    return kept + QChar(0x2026);
}

void ProgressLine::show(const QString &text)
{
    if (!m_live)
        return;
    // One column short of the width: a line that fills the last column wraps on some terminals.
    const int columns = terminalColumns(stderr);
    m_err << '\r' << fitted(text, columns > 1 ? columns - 1 : 0) << "\x1b[K";
    m_err.flush();
    m_drawn = true;
}

void ProgressLine::finish()
{
    // Makes repeated calls harmless: an explicit finish followed by the destructor writes a single
    // newline, and a line never drawn writes none.
    if (!m_drawn)
        return;
    m_err << '\n';
    m_err.flush();
    m_drawn = false;
}
