/*
 * Turns the program's arguments into strings, also when a file name's bytes are not valid UTF-8.
 * Such a file gets a symbolic link with a readable name in a temporary folder, and the link's path
 * takes the argument's place. A table shared by the whole run remembers the real folder behind
 * each link, so realFolderOf() has answers only after usableArguments() has run. The table has no
 * lock.
 */
#include "base/platform/foreign_file_name.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cerrno>
#include <clocale>
#include <memory>

#ifdef Q_OS_UNIX
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The stand-ins of this run, and the real folder behind each.
struct StandIns
{
    std::unique_ptr<QTemporaryDir> folder;
    // Keyed by the link's full path, exactly as it was put in the argument list.
    QHash<QString, QString> realFolders;
    int count = 0;
};

StandIns &standIns()
{
    static StandIns instance;
    return instance;
}

#ifdef Q_OS_UNIX
// The name in the locale's own character set, as text; nothing when the locale's character
// set does not read it either.
std::optional<QString> decodedByLocale(const QByteArray &bytes)
{
    const char *codeset = nl_langinfo(CODESET);
    if (!codeset || QByteArrayView(codeset).compare("UTF-8", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray in = bytes;
    // Four output bytes for each input byte and four more: a name of 5 bytes gets 24. If that were
    // too little, iconv would fail and the name would count as unreadable.
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *inPointer = in.data();
    char *outPointer = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // Cuts off the unused end: with 18 of 24 bytes left, 6 remain.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf8(out);
}

QString standInFor(const QByteArray &argument)
{
    // Made absolute, because a relative link target would be resolved from the link's own folder.
    QByteArray target = argument;
    if (!target.startsWith('/')) {
        char *cwd = getcwd(nullptr, 0);
        if (!cwd)
            return QString::fromLocal8Bit(argument);
        target = QByteArray(cwd) + '/' + target;
        free(cwd);
    }
    // A trailing slash would leave the name empty; "/" itself stays.
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    // "/a/b" splits into "/a" and "b"; for "/b" the part before the slash is empty, so the root is
    // named outright.
    const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);

    StandIns &ins = standIns();
    if (!ins.folder) {
        ins.folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-names-XXXXXX"));
        if (!ins.folder->isValid())
            return QString::fromLocal8Bit(argument);
    }
    // A folder per argument: two names may decode alike.
    const QString own = ins.folder->filePath(QString::number(++ins.count));
    QString shownName = decodedByLocale(name).value_or(QString::fromUtf8(name)); // U+FFFD for what does not read
    // A slash in the decoded name would point into a subfolder that does not exist.
    shownName.replace(QLatin1Char('/'), QLatin1Char('_'));
    // These names cannot be given to a new link, as they mean the folder itself or its parent.
    if (shownName.isEmpty() || shownName == QLatin1String(".") || shownName == QLatin1String(".."))
        shownName = QStringLiteral("file");
    const QString link = own + QLatin1Char('/') + shownName;
    const QString folderLink = own + QStringLiteral("/folder");
    // On failure the argument is passed on as Qt decodes it, so none is dropped.
    if (!QDir().mkpath(own) || symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return QString::fromLocal8Bit(argument);
    // The real folder's name may not be UTF-8 either; a link to it always is.
    if (QByteArrayView(folder).isValidUtf8())
        ins.realFolders.insert(link, QString::fromUtf8(folder));
    else if (symlink(folder.constData(), QFile::encodeName(folderLink).constData()) == 0)
        ins.realFolders.insert(link, folderLink);
    return link;
}
#endif

} // namespace

QStringList usableArguments(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // The locale's character set, before Qt sets its own.
    std::setlocale(LC_CTYPE, "");
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
#ifdef Q_OS_UNIX
        struct stat status;
        // lstat also accepts a link whose target is missing. Unreadable bytes that name no
        // existing file are decoded like ordinary text.
        if (!QByteArrayView(argument).isValidUtf8() && lstat(argument.constData(), &status) == 0) {
            arguments << standInFor(argument);
            continue;
        }
#endif
        arguments << QString::fromLocal8Bit(argument);
    }
    return arguments;
}

// Nothing for an ordinary path; the match is on the exact string, so another spelling of a link's
// path is not found.
std::optional<QString> realFolderOf(const QString &path)
{
    const StandIns &ins = standIns();
    if (const auto real = ins.realFolders.constFind(path); real != ins.realFolders.constEnd())
        return *real;
    return std::nullopt;
}

} // namespace platform
