#pragma once

#include "models/convert_settings.h"

#include <QStringList>

#include <optional>

// What `quorvel convert` was asked to do.
struct ConvertOptions
{
    ConvertSettings settings;
    std::optional<QString> outputDirectory;
    bool json = false;
    QStringList files;
};

// Parses the arguments after "convert". On a usage error returns nothing and sets `error`.
std::optional<ConvertOptions> parseConvertOptions(const QStringList &args, QString &error);

extern const char *const kConvertUsage;
