/*
 * Tells media files by the ending of their path alone and builds file dialog filters from
 * extension lists. extensions() is the list behind both isAccepted() and pickerFilter(), while
 * commonPickerFilter() keeps a shorter list of its own, so a new extension shows up there only
 * when added to both.
 */
#include "widgets/common/media_files.h"

namespace mediafiles {

const QStringList &extensions()
{
    static const QStringList list = [] {
        QStringList names;
        for (const char *extension : {".mp4", ".mkv", ".avi", ".mov", ".wmv", ".flv", ".webm", ".m4v", ".ts", ".mts",
                                      ".mp3", ".aac", ".flac", ".wav", ".ogg", ".m4a", ".wma", ".opus"})
            names << QString::fromLatin1(extension);
        return names;
    }();
    return list;
}

bool isAccepted(const QString &path)
{
    // Lowering the path once makes the test case-blind: "A.MP4" matches ".mp4". The dot belongs to
    // the extension, so "clipmp4" does not pass.
    const QString lower = path.toLower();
    for (const QString &extension : extensions()) {
        if (lower.endsWith(extension))
            return true;
    }
    return false;
}

namespace {
QString filterOf(const QStringList &extensions)
{
    QStringList patterns;
    // ".mp4" and ".mkv" become "*.mp4 *.mkv" between the parentheses, the form from which Qt's
    // file dialog reads its patterns.
    for (const QString &extension : extensions)
        patterns << QLatin1Char('*') + extension;
    return QStringLiteral("미디어 파일 (%1)").arg(patterns.join(QLatin1Char(' ')));
}
} // namespace

QString pickerFilter()
{
    return filterOf(extensions());
}

QString commonPickerFilter()
{
    static const QStringList common{QStringLiteral(".mp4"), QStringLiteral(".mkv"),  QStringLiteral(".avi"),
                                    QStringLiteral(".mov"), QStringLiteral(".webm"), QStringLiteral(".mp3"),
                                    QStringLiteral(".aac"), QStringLiteral(".flac"), QStringLiteral(".wav"),
                                    QStringLiteral(".ogg"), QStringLiteral(".m4a")};
    return filterOf(common);
}

} // namespace mediafiles
