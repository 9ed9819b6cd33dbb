/*
 * Joins the chosen folder and a fitted file name into one native path.
 */
#include "services/output_path.h"

#include "base/platform/foreign_file_name.h"
#include "models/enum_attributes.h"

#include <QDir>
#include <QFileInfo>

QString buildConvertOutputPath(const QString &inputPath, const std::optional<QString> &outputDirectory,
                               ContainerFormat format, qint64 epochMillis)
{
    const QFileInfo input(inputPath);
    // When the real folder cannot be determined, the folder part of the given path is used.
    const QString folder = outputDirectory ? *outputDirectory
                                           : platform::realFolderOf(inputPath).value_or(input.path());
    // completeBaseName() drops only the last extension: "a.b.mkv" gives "a.b".
    const QString name = fitFileName(input.completeBaseName(),
                                     QStringLiteral("_converted_") + QString::number(epochMillis)
                                         + primaryExtension(format));
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}
