#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Eight random lower-case letters and digits, for names that must not collide.
QString randomNameSuffix();
// Takes the lock file at `path` now or not at all. It stays held for as long as this process
// lives, however long that is: only the end of its holder frees it for another. Null when
// another live process holds it.
std::unique_ptr<QLockFile> lockWhileAlive(const QString &path);

// A hidden working folder "<parent>/.<purpose>-XXXXXXXX" that a download is unpacked in before
// it is swapped into place, claimed by the lock file "<folder>.lock" for as long as the object
// lives. Other processes of the user share the parent: the lock tells them which folders still
// belong to someone, so that leftovers of a process that was killed can go at the next start
// without touching a download in progress.
class WorkFolder final
{
public:
    // Takes the lock first and makes the folder second, so a sweeper never sees an unclaimed
    // new folder. Throws FileSystemException.
    WorkFolder(const QString &parent, const QString &purpose);
    // Deletes the folder with what it holds, then lets go of its lock.
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const QString &path() const { return m_path; }

    // Deletes the "<parent>/.<purpose>-*" folders (and their locks) that no running process
    // holds: left by a process that crashed, was killed or lost its power.
    static void sweep(const QString &parent, const QString &purpose);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
