#pragma once

#include <QString>
#include <QStringList>

// Words for a POSIX shell (sh, bash, zsh, dash), so that a printed command can be pasted,
// kept in a file or handed to GNU parallel and reach the program word for word.
namespace shellquote {

// The word as it is when the shell would read it unchanged, else in single quotes (a single
// quote inside becomes '\''). Anything beyond plain ASCII letters, digits and a few marks is
// quoted: the shell's idea of a special character differs between shells and locales.
QString word(const QString &text);

// The words joined by spaces, each quoted as needed.
QString command(const QStringList &words);

} // namespace shellquote
