#pragma once

#include "models/enums.h"

#include <QString>

#include <optional>

// Where a conversion writes: the output folder when one is chosen, else the input's own
// folder; the input's base name, "_converted_", the time in milliseconds since the epoch,
// and the container's primary extension.
QString buildConvertOutputPath(const QString &inputPath, const std::optional<QString> &outputDirectory,
                               ContainerFormat format, qint64 epochMillis);
