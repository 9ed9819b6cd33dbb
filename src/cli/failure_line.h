#pragma once

#include <QString>

#include <exception>

// A failure as one line on standard error, the way command-line programs say it:
// "quorvel: convert: a.mp4: <the cause in Korean> (<the program's own words>)". No class
// names; the words in brackets only when they add something; a subject only when there is one.
namespace failureline {

// What a conversion that could not be made says before the program's own words.
inline const QString kCannotConvert = QStringLiteral("변환할 수 없습니다");

QString of(const QString &command, const QString &subject, const std::exception &failure);
// From a stored text: a Korean cause, maybe with the program's words on the lines after it,
// or the program's words alone (then `cause` leads).
QString ofText(const QString &command, const QString &subject, const QString &text, const QString &cause);
// The cause and the words already apart.
QString line(const QString &command, const QString &subject, const QString &cause, const QString &words = {});

} // namespace failureline
