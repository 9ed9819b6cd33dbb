/*
 * Creates randomly named working folders, each claimed by a lock file beside it, and clears those
 * whose owner has ended. The constructor, the destructor and the sweep all rely on the same lock:
 * it is taken before a folder is made or deleted and released only after the deletion. The sweep
 * can therefore run while other processes work under the same parent.
 */
#include "base/platform/work_folder.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

QString randomNameSuffix()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // sizeof counts the closing zero byte, so 37 - 1 gives a bound of 36, and bounded() returns 0
    // to 35.
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)]);
    return suffix;
}

std::unique_ptr<QLockFile> lockWhileAlive(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Zero turns off expiry by age, which would otherwise let another process take the lock during
    // long work.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

namespace {

// An owner may work for many minutes; only a lock whose process has ended is free.
std::unique_ptr<QLockFile> claim(const QString &folder)
{
    return lockWhileAlive(folder + QStringLiteral(".lock"));
}

void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder is removed as a file and its target's contents
    // stay.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed && (info.exists() || info.isSymLink()))
        debugLog("WorkFolder", QStringLiteral("could not delete ") + path);
}

} // namespace

WorkFolder::WorkFolder(const QString &parent, const QString &purpose)
{
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = parent + QStringLiteral("/.") + purpose + QLatin1Char('-') + randomNameSuffix();
        if (QFileInfo::exists(path))
            continue;
        auto lock = claim(path);
        if (!lock)
            continue;
        // If the name was taken meanwhile, mkdir fails, the lock is released at the end of this
        // pass and another name is tried.
        if (QDir().mkdir(path, permissions)) {
            m_path = path;
            m_lock = std::move(lock);
            return;
        }
    }
    throw FileSystemException(QStringLiteral("Creation failed"), parent + QStringLiteral("/.") + purpose);
}

WorkFolder::~WorkFolder()
{
    removeEntry(m_path);
    m_lock.reset(); // unlocking deletes the lock file
}

void WorkFolder::sweep(const QString &parent, const QString &purpose)
{
    const QString prefix = QStringLiteral(".") + purpose + QLatin1Char('-');
    const auto entries = QDir(parent).entryInfoList(
        {prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        QString folder = entry.filePath();
        // A folder and its lock file lead to the same claim, so a lock left without its folder is
        // handled too.
        if (folder.endsWith(QLatin1String(".lock")))
            folder.chop(5);
        // QLockFile's own passing files ("….lock.rmlink") are not ours to judge.
        if (folder.contains(QLatin1String(".lock.")))
            continue;
        const auto lock = claim(folder);
        if (!lock)
            continue;
        // The folder may already have gone with its pair's entry; releasing the claim then deletes
        // just the lock file.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
            debugLog("WorkFolder", QStringLiteral("removing what an ended process left: ") + folder);
            removeEntry(folder);
        }
    }
}
