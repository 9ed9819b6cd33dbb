#pragma once

#include "engine/ffmpeg/probe_slots.h"
#include "models/enums.h"
#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>

class FFprobeWrapper;

// The input files of the convert page: each file is probed once when it is added, carries a
// selection flag (only selected files are converted), and is shown through a searched and
// sorted view. The stored list keeps the order of addition; nothing of it is saved.
class FileListProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListProvider)

public:
    explicit FileListProvider(FFprobeWrapper &ffprobe, QObject *parent = nullptr);
    // Probes still waiting for their turn are withdrawn: nobody is left to show them.
    ~FileListProvider() override;

    // Copies share their data with the list (Qt implicit sharing), so each read is cheap.
    QList<FileItem> files() const { return m_files; }
    QList<FileItem> selectedFiles() const;
    int selectedCount() const;
    QStringList selectedFilePaths() const;
    // Searched by file name and sorted by the sort option. Kept between changes: the list
    // view reads it on every redraw.
    QList<FileItem> filteredFiles() const;
    int loadingCount() const;
    // Entries not probed (yet) add nothing.
    std::chrono::microseconds totalDuration() const;
    qint64 totalFileSize() const;
    // False for an empty list.
    bool isAllSelected() const;
    SortOption sortOption() const { return m_sortOption; }
    const QString &searchQuery() const { return m_searchQuery; }

    // Lists the paths in the order given and probes them side by side (as many at once as
    // the FFprobe wrapper allows); completes when every result has been applied.
    QCoro::Task<> addFiles(QStringList paths);
    // Skips, without a notification, a path already listed (compared as text) and a path at
    // which no file exists; completes when the probe's outcome has been applied.
    QCoro::Task<> addFile(QString path);
    // Probes the entry again; an unknown id does nothing.
    QCoro::Task<> refreshMediaInfo(QString id);
    // Probes again, side by side, every listed file whose probe failed: after FFmpeg has
    // been installed, the files read without FFprobe deserve another look.
    void reprobeFailedFiles();

    void removeFile(const QString &id);
    void toggleSelection(const QString &id);
    void selectAll();
    void deselectAll();
    void invertSelection();
    void removeSelectedFiles();
    void clearFiles();
    void setSortOption(SortOption option);
    void setSearchQuery(const QString &query);

    // Milliseconds since the epoch followed by the number of entries listed before.
    static QString makeId(qint64 epochMillis, qsizetype countBefore);

Q_SIGNALS:
    void changed();

private:
    // Lets tests and benchmarks lay out large lists without probing every file.
    friend struct FileListProviderTestAccess;

    // Appends an entry for a path that is a file not yet listed, without notifying.
    std::optional<QString> list(const QString &path);
    QCoro::Task<> loadMediaInfo(QString id, QString path);
    // A file taken off the list is not probed any more: a probe still waiting never starts.
    void withdrawProbesOfRemovedFiles();
    QCoro::Task<> reprobe(QStringList ids);
    qsizetype indexOf(const QString &id) const;
    qsizetype indexOfEntry(const QString &id, const QString &path) const;
    template<typename Flag>
    void setEverySelection(Flag flag);
    QList<FileItem> buildView() const;
    // Every change of the state goes through here, so the cached view never outlives it.
    void commit();

    FFprobeWrapper &m_ffprobe;
    QList<FileItem> m_files;
    SortOption m_sortOption = SortOption::name;
    QString m_searchQuery;
    mutable std::optional<QList<FileItem>> m_view;
    // The probes under way, by entry (id and path), so removing an entry can withdraw its own.
    QHash<QString, ProbeCancellation> m_probes;
};
