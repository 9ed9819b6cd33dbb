#include "cli/shell_quote.h"

namespace {

bool isPlain(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || QLatin1String("_-+./:,").contains(c);
}

// Marks that are harmless inside a word but not at its start: zsh reads "=name" as the path
// of a command, and a few shells treat a leading "%" or "@" specially.
bool isPlainInside(QChar c)
{
    return isPlain(c) || c == QLatin1Char('=') || c == QLatin1Char('%') || c == QLatin1Char('@');
}

} // namespace

namespace shellquote {

QString word(const QString &text)
{
    bool plain = !text.isEmpty() && isPlain(text.front());
    for (qsizetype i = 1; plain && i < text.size(); ++i)
        plain = isPlainInside(text.at(i));
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString command(const QStringList &words)
{
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString &text : words)
        quoted << word(text);
    return quoted.join(QLatin1Char(' '));
}

} // namespace shellquote
