/*
 * Turns a failure into one line of the form `quorvel: command: subject: cause (words)`. Both entry
 * points split their text at the first line break into cause and words, then leave the layout to
 * line().
 */
#include "cli/failure_line.h"

#include "cli/cli_output.h"
#include "services/failure_text.h"

#include <QStringList>

namespace failureline {

namespace {

// Several lines become one: the words of a multi-line message joined with "; ".
QString joined(const QString &text)
{
    // Blank pieces are dropped, so "a\n\n b" becomes "a; b".
    QStringList parts;
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        if (!piece.trimmed().isEmpty())
            parts << piece.trimmed();
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

QString line(const QString &command, const QString &subject, const QString &cause, const QString &words)
{
    QString text = QStringLiteral("quorvel: ") + command + QStringLiteral(": ");
    if (!subject.isEmpty())
        text += visibleText(subject) + QStringLiteral(": ");
    text += joined(cause);
    const QString extra = joined(words);
    // Compared after joining, so words that differ from the cause only in line breaks or outer
    // spaces are not said twice.
    if (!extra.isEmpty() && extra != joined(cause))
        text += QStringLiteral(" (") + visibleText(extra) + QLatin1Char(')');
    return text;
}

QString of(const QString &command, const QString &subject, const std::exception &failure)
{
    const QString told = failureText(failure);
    const qsizetype split = told.indexOf(QLatin1Char('\n'));
    return split < 0 ? line(command, subject, told) : line(command, subject, told.left(split), told.mid(split + 1));
}

QString ofText(const QString &command, const QString &subject, const QString &text, const QString &cause)
{
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString first = split < 0 ? text : text.left(split);
    // Without Hangul in its first line the whole text is the program's own words and goes in
    // brackets behind `cause`; an empty text leaves the cause alone.
    if (hasHangul(first))
        return line(command, subject, first, split < 0 ? QString() : text.mid(split + 1));
    return line(command, subject, cause, text);
}

} // namespace failureline
