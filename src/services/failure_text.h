#pragma once

#include <QString>

#include <exception>

// A failure as a person reads it in the window or on a terminal: a Korean cause with the next
// step first, and the program's own words (never a class name) on the line below when they
// add anything.
QString failureText(const std::exception &failure);

// The Korean cause alone, without the program's words: for a short line beside a file name.
QString failureSummary(const std::exception &failure);

// Whether a text is already said in Korean (one of our causes), not in a program's own words.
bool hasHangul(const QString &text);
