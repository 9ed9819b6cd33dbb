/*
 * Copies a SQLite file through a sibling ".moving" file, and the folder returned tells the caller
 * where to open the store. Each database step opens its own short-lived connection, so none
 * remains open when the copy is renamed or the source files are deleted. A failed step skips the
 * later ones and leaves the source files in place.
 */
#include "base/support/box_store_move.h"

#include "base/support/debug_log.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString kFileName = QStringLiteral("quorvel_boxes.sqlite");

// One SQLite connection of its own, gone when it goes.
class StoreConnection
{
public:
    // Qt keeps connections in a process-wide table by name, and adding a name twice replaces the
    // first, hence the UUID.
    explicit StoreConnection(const QString &path)
        : m_name(QStringLiteral("box-move-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~StoreConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase, which expects no handle
            // to the connection to be left.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

// A whole, consistent copy of the store at `target`: VACUUM INTO reads through the log, so
// what was committed but not yet checkpointed comes along.
bool copyWhole(const QString &source, const QString &target)
{
    StoreConnection from(source);
    if (!from.isOpen())
        return false;
    // Declared after the connection, so it is destroyed first and releases the database before the
    // connection closes.
    QSqlQuery query(from.db());
    query.prepare(QStringLiteral("VACUUM INTO ?"));
    query.addBindValue(target);
    return query.exec();
}

bool isSound(const QString &path)
{
    StoreConnection copy(path);
    if (!copy.isOpen())
        return false;
    QSqlQuery query(copy.db());
    // A healthy database yields the single row "ok"; otherwise the rows describe problems, so the
    // first row decides.
    return query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next()
        && query.value(0).toString() == QLatin1String("ok");
}

} // namespace

QString moveBoxStore(const QString &fromFolder, const QString &toFolder)
{
    if (fromFolder.isEmpty() || QDir(fromFolder).absolutePath() == QDir(toFolder).absolutePath())
        return toFolder;
    const QString source = QDir(fromFolder).filePath(kFileName);
    const QString target = QDir(toFolder).filePath(kFileName);
    if (!QFile::exists(source) || QFile::exists(target))
        return toFolder;
    const QString moving = target + QStringLiteral(".moving");
    // VACUUM INTO refuses a target that already has content.
    QFile::remove(moving); // what an interrupted earlier try left
    // Renaming comes last, so the final name only ever appears on a checked copy.
    const bool copied = QDir().mkpath(toFolder) && copyWhole(source, moving) && isSound(moving)
        && QFile::rename(moving, target);
    if (!copied) {
        QFile::remove(moving);
        debugLog(QStringLiteral("[BoxStore] could not move %1 to %2; it stays where it is").arg(source, toFolder));
        return fromFolder;
    }
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(source + suffix);
    debugLog(QStringLiteral("[BoxStore] moved %1 to %2").arg(source, target));
    return toFolder;
}
