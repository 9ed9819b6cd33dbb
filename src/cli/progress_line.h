#pragma once

#include <QString>

class QTextStream;

// A progress line redrawn in place on a terminal: cut to the terminal's width (Korean
// syllables take two columns), so it never wraps, and the rest of the line cleared, so a
// shorter line leaves nothing of the longer one. Where standard error is no terminal, nothing
// is drawn.
class ProgressLine final
{
public:
    explicit ProgressLine(QTextStream &err);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool isLive() const { return m_live; }
    // -q/--quiet: no progress at all, for scripts and logs; failures are still said.
    static void setQuiet(bool quiet);
    static bool isQuiet();
    void show(const QString &text);
    // Ends the drawn line, so what follows starts on a line of its own.
    void finish();

    // The text cut to `columns` display columns, with "…" where it was cut.
    static QString fitted(const QString &text, int columns);
    static int displayWidth(const QString &text);

private:
    QTextStream &m_err;
    bool m_live;
    bool m_drawn = false;
};
