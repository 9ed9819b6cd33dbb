/*
 * Keeps text values in SQLite tables, reached through one named Qt connection per store. Opening a
 * store checks the file first and, if it is damaged, renames it and opens a new one. Boxes hold
 * the connection's name rather than a handle and look it up for each operation, so they work only
 * while their store lives. Qt ties a connection to the thread that opened it, so the store and its
 * boxes belong on that thread. Database failures surface as FileSystemException, and batched
 * changes are rolled back before it is thrown.
 */
#include "base/support/box_store.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <stdexcept>
#include <unordered_map>

namespace {

std::unique_ptr<BoxStore> &processStore()
{
    static std::unique_ptr<BoxStore> store;
    return store;
}

[[noreturn]] void fail(const QString &what, const QSqlError &error, const QString &path)
{
    throw FileSystemException(what + QStringLiteral(": ") + error.text(), path);
}

// The returned query stands before its first row, so callers must call next() before reading a
// value.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw FileSystemException(QStringLiteral("Box store query failed: ") + query.lastError().text(),
                                  db.databaseName());
    return query;
}

} // namespace

namespace {
// Counts successful initialize calls; shutdown leaves it unchanged, so a holder cannot detect a
// shutdown by it.
int g_generation = 0;
constexpr int kBusyWaitMs = 3000;
} // namespace

void BoxStore::initialize(const QString &folder)
{
    // The new store is built before the old one is destroyed. If building throws, the old store
    // and the generation stay as they were. Afterwards, references to the old store or its boxes
    // dangle.
    processStore() = std::make_unique<BoxStore>(folder);
    ++g_generation;
}

int BoxStore::generation()
{
    return g_generation;
}

BoxStore &BoxStore::instance()
{
    if (!processStore())
        throw std::logic_error("the box store is not initialised");
    return *processStore();
}

bool BoxStore::isInitialized()
{
    return processStore() != nullptr;
}

void BoxStore::shutdown()
{
    processStore().reset();
}

// The random part keeps connection names distinct, so two stores can exist at once, as they do
// briefly when initialize replaces one.
BoxStore::BoxStore(const QString &folder)
    : m_filePath(QDir(folder).filePath(QStringLiteral("quorvel_boxes.sqlite")))
    , m_connection(QStringLiteral("boxes-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!QDir().mkpath(folder))
        throw FileSystemException(QStringLiteral("Creation failed"), folder);
    try {
        open();
    } catch (const FileSystemException &error) {
        // The message prefix is the only sign of damage passed on by open(); changing that wording
        // there would turn recovery off.
        if (!error.message().startsWith(QLatin1String("Damaged")))
            throw;
        // A damaged file is kept for inspection under a new name; the program goes on with
        // an empty store rather than not starting at all.
        QSqlDatabase::removeDatabase(m_connection);
        const QString stamped = m_filePath + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Never over an earlier damaged copy from the same second: renaming onto it would
        // fail and keep the program from starting.
        QString aside = stamped;
        // If the stamped name is taken, the copy gets "-2", then "-3", until a free name is found.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stamped + QStringLiteral("-%1").arg(n);
        if (!QFile::rename(m_filePath, aside))
            throw;
        // The journal belongs to the damaged copy; it goes aside with it, for inspection.
        QFile::rename(m_filePath + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
        // The shared-memory file is only an index that SQLite rebuilds, so nothing is lost with
        // it.
        QFile::remove(m_filePath + QStringLiteral("-shm"));
        debugLog(QStringLiteral("[BoxStore] damaged box store moved aside to %1; starting a fresh one").arg(aside));
        m_damagedCopy = aside;
        // This runs outside the try block, so a second failure reaches the caller instead of
        // starting another recovery.
        open();
    }
}

void BoxStore::open()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_filePath);
    // Another copy of the program may hold the file for a moment (a write, a check): wait for
    // it rather than fail at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
    if (!db.open())
        fail(QStringLiteral("Cannot open the box store"), db.lastError(), m_filePath);
    // A read of the schema fails on a file that is not a database or is malformed. Only that
    // counts as damage: a locked or unreadable file must never be moved aside.
    QSqlQuery probe(db);
    // quick_check gives a single row "ok" for a sound file and descriptions of the problems
    // otherwise.
    const bool readable = probe.exec(QStringLiteral("PRAGMA quick_check")) && probe.next();
    const QString verdict = readable ? probe.value(0).toString() : QString();
    const QSqlError error = probe.lastError();
    // A statement left active holds a read transaction, in which SQLite refuses to switch
    // the journal to WAL below.
    probe.finish();
    const QString native = error.nativeErrorCode();
    // A check that ran is judged by its verdict, one that failed by its error code. A file that
    // stays locked past the wait is thus "Unreadable", and the constructor passes that on without
    // moving it.
    const bool damaged = readable ? verdict != QLatin1String("ok")
                                  : (native == QLatin1String("26") || native == QLatin1String("11"));
    if (damaged || !readable) {
        // Closing releases the file before the constructor tries to rename it.
        db.close();
        throw FileSystemException(
            QStringLiteral("%1box store: ").arg(damaged ? QStringLiteral("Damaged ") : QStringLiteral("Unreadable "))
                + (error.isValid() ? error.text() : verdict),
            m_filePath);
    }
    // With WAL, readers in another process can go on while one process writes.
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
}

BoxStore::~BoxStore()
{
    m_boxes.clear();
    {
        // The inner scope ends this handle before removeDatabase, which warns about a connection
        // still in use otherwise. Passing false keeps the lookup from opening a closed database.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

Box &BoxStore::openBox(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // The name is pasted into the SQL text, because a placeholder can stand for a value but not
    // for a table.
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument("box names are plain identifiers");
    // The map holds pointers, so a returned reference stays valid when later boxes make it rehash.
    // If creating a box throws, the slot stays null and the next call tries again.
    auto &slot = m_boxes[name.toStdString()];
    if (!slot)
        slot = std::make_unique<Box>(m_connection, name);
    return *slot;
}

Box::Box(const QString &connection, const QString &name)
    : m_connection(connection)
    , m_name(name)
    , m_table(QStringLiteral("box_") + name)
{
    exec(QSqlDatabase::database(m_connection),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
             .arg(m_table));
}

std::optional<QString> Box::get(const QString &key) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT value FROM \"%1\" WHERE key = ?").arg(m_table));
    query.addBindValue(key);
    if (!query.exec())
        fail(QStringLiteral("Box read failed"), query.lastError(), m_name);
    // A missing key gives nullopt, while a stored empty text gives an empty string.
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

void Box::put(const QString &key, const QString &value)
{
    putAll({{key, value}});
}

void Box::putAll(const std::vector<std::pair<QString, QString>> &entries)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (key, value) VALUES (?, ?)").arg(m_table));
    // The prepared statement is reused for each pair. When a key occurs twice, the later value
    // replaces the earlier one.
    for (const auto &[key, value] : entries) {
        query.bindValue(0, key);
        // A null QString binds as SQL NULL; it is the empty text here like anywhere in Qt.
        query.bindValue(1, value.isNull() ? QStringLiteral("") : value);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            db.rollback();
            fail(QStringLiteral("Box write failed"), error, m_name);
        }
    }
    if (!db.commit()) {
        // The error is copied first, since the rollback can replace the connection's last error.
        const QSqlError error = db.lastError();
        db.rollback();
        fail(QStringLiteral("Box write failed"), error, m_name);
    }
}

void Box::remove(const QString &key)
{
    removeAll({key});
}

void Box::removeAll(const QStringList &keys)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE key = ?").arg(m_table));
    for (const QString &key : keys) {
        query.bindValue(0, key);
        // Deleting a key that is not there affects no rows and is no error, so callers need not
        // check first.
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            db.rollback();
            fail(QStringLiteral("Box delete failed"), error, m_name);
        }
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        fail(QStringLiteral("Box delete failed"), error, m_name);
    }
}

QStringList Box::keys() const
{
    // No order is requested, so callers that need one must sort; the same holds for entries().
    QSqlQuery query = exec(QSqlDatabase::database(m_connection), QStringLiteral("SELECT key FROM \"%1\"").arg(m_table));
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

std::vector<std::pair<QString, QString>> Box::entries() const
{
    QSqlQuery query = exec(QSqlDatabase::database(m_connection),
                           QStringLiteral("SELECT key, value FROM \"%1\"").arg(m_table));
    std::vector<std::pair<QString, QString>> result;
    while (query.next())
        result.emplace_back(query.value(0).toString(), query.value(1).toString());
    return result;
}

int Box::size() const
{
    QSqlQuery query = exec(QSqlDatabase::database(m_connection),
                           QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(m_table));
    // The database counts the rows on each call; nothing is cached here.
    return query.next() ? query.value(0).toInt() : 0;
}
