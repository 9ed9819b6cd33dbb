#pragma once

#include "base/platform/output_file.h"
#include "models/enums.h"

#include <QString>

#include <optional>

// Where a conversion writes: the output folder when one is chosen, else the input's own
// folder; the input's base name, "_converted_", the time in milliseconds since the epoch,
// and the container's primary extension. The base name is shortened when the whole name
// would be longer than a file system allows.
QString buildConvertOutputPath(const QString &inputPath, const std::optional<QString> &outputDirectory,
                               ContainerFormat format, qint64 epochMillis);
