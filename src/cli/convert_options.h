#pragma once

#include "models/convert_settings.h"

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

#include <optional>

class QCommandLineParser;

// What `quorvel convert` was asked to do.
struct ConvertOptions
{
    ConvertSettings settings;
    std::optional<QString> outputDirectory;
    std::optional<QString> outputPath; // -o: the one input's result, absolute
    bool json = false;
    bool printCommands = false;
    QStringList files;
};

// The options `quorvel convert` takes.
QList<QCommandLineOption> convertOptionList();

// Reads the parsed options into settings: a preset first, then each detailed option over it.
// On a bad value returns nothing and sets `error`.
std::optional<ConvertOptions> readConvertOptions(const QCommandLineParser &parser, const QStringList &files,
                                                 QString &error);
