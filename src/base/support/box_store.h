#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Box;

// Named boxes of keyed text values in one SQLite file, one table per box. Every write is its
// own transaction (or a batch's), so a crash loses nothing that was committed. A file that
// SQLite cannot read as a database is moved aside and a fresh one started, so one damaged
// file never keeps the program from starting.
class BoxStore final
{
public:
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;
    ~BoxStore();

    // The process-wide store, opened at start-up. Throws FileSystemException when the folder
    // or the database cannot be opened. A store another process holds locked is waited for
    // a few seconds first.
    static void initialize(const QString &folder);
    static BoxStore &instance(); // throws std::logic_error before initialize
    static bool isInitialized();
    static void shutdown(); // tests: forget the process-wide store
    // Changes with every initialize, so a holder of a box can tell that its store is gone.
    static int generation();

    explicit BoxStore(const QString &folder);

    // Opens (creating when missing) the box with that name; the same object on every call.
    // Names are plain identifiers ([A-Za-z0-9_]), since they become table names.
    Box &openBox(const QString &name);
    const QString &filePath() const { return m_filePath; }
    // Where a damaged store was moved aside when this one was opened; the user is told, since
    // the presets and logs in it are theirs.
    const std::optional<QString> &damagedCopy() const { return m_damagedCopy; }
    const QString &connectionName() const { return m_connection; }

private:
    void open();

    QString m_filePath;
    QString m_connection;
    std::optional<QString> m_damagedCopy;
    std::unordered_map<std::string, std::unique_ptr<Box>> m_boxes;
};

// One box: keys and text values.
class Box final
{
public:
    Box(const QString &connection, const QString &name);

    const QString &name() const { return m_name; }
    bool isOpen() const { return true; }

    std::optional<QString> get(const QString &key) const;
    void put(const QString &key, const QString &value);
    void remove(const QString &key);
    // Removes all the keys in one transaction.
    void removeAll(const QStringList &keys);
    // Writes all pairs in one transaction.
    void putAll(const std::vector<std::pair<QString, QString>> &entries);
    QStringList keys() const;
    std::vector<std::pair<QString, QString>> entries() const;
    int size() const;

private:
    QString m_connection;
    QString m_name;
    QString m_table;
};
