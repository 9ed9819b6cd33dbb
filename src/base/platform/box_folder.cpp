#include "base/platform/box_folder.h"

#include "base/platform/tool_search.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString boxStoreFolder()
{
    const QString overridden = qEnvironmentVariable("QUORVEL_BOX_DIR");
    if (!overridden.isEmpty())
        return overridden;
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    // A database is not a document: it belongs with the program's data, not among the files
    // the user keeps in Documents.
    return QDir(appDataBase()).filePath(QStringLiteral("QuorvelPro"));
#endif
}

QString earlierBoxStoreFolder()
{
#ifdef Q_OS_WIN
    return {};
#else
    if (!qEnvironmentVariable("QUORVEL_BOX_DIR").isEmpty())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

} // namespace platform
