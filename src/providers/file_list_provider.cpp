#include "providers/file_list_provider.h"

#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "models/enum_attributes.h"
#include "services/failure_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>

FileListProvider::FileListProvider(FFprobeWrapper &ffprobe, QObject *parent)
    : QObject(parent)
    , m_ffprobe(ffprobe)
{
}

FileListProvider::~FileListProvider()
{
    for (ProbeCancellation &probe : m_probes)
        probe.cancel();
}

QString FileListProvider::makeId(qint64 epochMillis, qsizetype countBefore)
{
    // The two numbers are joined as text, not added: 1700000000000 with 3 entries listed gives
    // "17000000000003".
    return QString::number(epochMillis) + QString::number(countBefore);
}

// ---- reading ----

QList<FileItem> FileListProvider::selectedFiles() const
{
    QList<FileItem> selected;
    for (const FileItem &item : m_files) {
        if (item.isSelected())
            selected.append(item);
    }
    return selected;
}

int FileListProvider::selectedCount() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const FileItem &item) { return item.isSelected(); }));
}

QStringList FileListProvider::selectedFilePaths() const
{
    QStringList paths;
    for (const FileItem &item : m_files) {
        if (item.isSelected())
            paths.append(item.path());
    }
    return paths;
}

int FileListProvider::loadingCount() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const FileItem &item) { return item.isLoading(); }));
}

std::chrono::microseconds FileListProvider::totalDuration() const
{
    std::chrono::microseconds total{0};
    for (const FileItem &item : m_files) {
        if (const MediaInfo *info = item.mediaInfo())
            total += info->duration;
    }
    return total;
}

qint64 FileListProvider::totalFileSize() const
{
    qint64 total = 0;
    for (const FileItem &item : m_files) {
        if (const MediaInfo *info = item.mediaInfo())
            total += info->fileSize;
    }
    return total;
}

bool FileListProvider::isAllSelected() const
{
    // all_of is true for an empty range, so the emptiness test is what makes an empty list answer
    // false.
    return !m_files.isEmpty()
        && std::all_of(m_files.cbegin(), m_files.cend(), [](const FileItem &item) { return item.isSelected(); });
}

QList<FileItem> FileListProvider::filteredFiles() const
{
    // Built on the first read after a commit and then reused; m_view is mutable so that this const
    // method can fill it.
    if (!m_view)
        m_view = buildView();
    return *m_view;
}

namespace {
// Returns the first creation_time value as the raw text of the metadata. An entry without media
// info or without that key yields empty text, which sorts before every date when ascending and
// after them when descending.
QString creationTime(const MediaInfo *info)
{
    if (!info)
        return {};
    for (const auto &[key, value] : info->metadata) {
        if (key == QLatin1String("creation_time"))
            return value;
    }
    return {};
}

// One entry of the view with its sort key worked out once, not on every comparison.
struct Row
{
    qsizetype index;
    QString text;
    qint64 number = 0;
};
} // namespace

QList<FileItem> FileListProvider::buildView() const
{
    const QString query = m_searchQuery.toLower();
    // True for the name sorts as well as the date sorts, so the key selection below has to test
    // byName first; what then remains of byText is the date.
    const bool byText = m_sortOption == SortOption::name || m_sortOption == SortOption::nameDesc
        || m_sortOption == SortOption::date || m_sortOption == SortOption::dateDesc;
    const bool byName = m_sortOption == SortOption::name || m_sortOption == SortOption::nameDesc;
    const bool bySize = m_sortOption == SortOption::size || m_sortOption == SortOption::sizeDesc;

    std::vector<Row> rows;
    rows.reserve(size_t(m_files.size()));
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const FileItem &item = m_files[i];
        QString lowerName;
        // Lowercasing is skipped when neither the search nor the sort needs the name.
        if (!query.isEmpty() || byName)
            lowerName = item.fileName().toLower();
        // Only the name is searched: a folder called "clips" must not match every file in it.
        if (!query.isEmpty() && !lowerName.contains(query))
            continue;
        // Exactly one key is filled, the one the sort compares. Files without media info count as
        // 0 for size and duration, so they come first when ascending. Durations are cut to whole
        // milliseconds: 1200400 and 1200900 microseconds both become 1200 and tie.
        Row row{i, {}, 0};
        const MediaInfo *info = item.mediaInfo();
        if (byName)
            row.text = std::move(lowerName);
        else if (byText)
            row.text = creationTime(info);
        else if (bySize)
            row.number = info ? info->fileSize : 0;
        else
            row.number = info ? std::chrono::duration_cast<std::chrono::milliseconds>(info->duration).count() : 0;
        rows.push_back(std::move(row));
    }

    // QString's ordering is by UTF-16 code unit, not by locale: the order does not change
    // with the user's language. Stable, so equal keys keep the order of addition.
    const bool ascending = isAscending(m_sortOption);
    // Descending swaps the operands instead of negating the result. Negation would answer true for
    // equal keys, which std::stable_sort does not allow; swapped, ties keep the order of addition
    // in both directions.
    if (byText) {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const Row &a, const Row &b) {
            return ascending ? a.text < b.text : b.text < a.text;
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const Row &a, const Row &b) {
            return ascending ? a.number < b.number : b.number < a.number;
        });
    }

    // The rows carry indexes into m_files, so sorting moves small rows and the items are copied
    // once, in final order. This relies on m_files staying unchanged since the rows were made,
    // which holds because nothing here suspends.
    QList<FileItem> view;
    view.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        view.append(m_files[row.index]);
    return view;
}

// ---- adding and probing ----

QCoro::Task<> FileListProvider::addFiles(QStringList paths)
{
    // Every file is listed at once, in the order given, and all are probed side by side (the
    // FFprobe wrapper runs as many at once as there are cores); each result lands on its own
    // entry as it comes, and the task completes when the last has been applied.
    QList<std::pair<QString, QString>> added;
    for (const QString &path : paths) {
        if (const auto id = list(path))
            added.append({*id, path});
    }
    if (added.isEmpty())
        co_return;
    commit();
    std::vector<QCoro::Task<>> loads;
    loads.reserve(size_t(added.size()));
    for (const auto &[id, path] : std::as_const(added))
        loads.push_back(loadMediaInfo(id, path));
    QPointer guard(this);
    for (QCoro::Task<> &load : loads) {
        co_await load;
        if (!guard)
            co_return;
    }
}

std::optional<QString> FileListProvider::list(const QString &path)
{
    // Both checks and the append happen before the first suspension, so a second batch
    // dropped while this one probes can never list the same path twice.
    const bool listed = std::any_of(m_files.cbegin(), m_files.cend(),
                                    [&path](const FileItem &item) { return item.path() == path; });
    if (listed || !QFileInfo(path).isFile())
        return std::nullopt;
    const QString id = makeId(QDateTime::currentMSecsSinceEpoch(), m_files.size());
    m_files.append(FileItem(id, path, std::nullopt, true, true));
    return id;
}

QCoro::Task<> FileListProvider::addFile(QString path)
{
    const auto id = list(path);
    if (!id)
        co_return;
    commit();
    co_await loadMediaInfo(*id, path);
}

QCoro::Task<> FileListProvider::refreshMediaInfo(QString id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        co_return;
    // Copied rather than referenced, because the entry is replaced on the next line and may move
    // or vanish during the probe.
    const QString path = m_files[index].path();
    m_files[index] = m_files[index].copyWith({.isLoading = true});
    commit();
    co_await loadMediaInfo(id, path);
}

void FileListProvider::reprobeFailedFiles()
{
    // Ids are collected first because each probe rewrites m_files while the work goes on. An entry
    // removed before its turn is simply not found by refreshMediaInfo and is skipped.
    QStringList failed;
    for (const FileItem &item : std::as_const(m_files)) {
        if (item.error())
            failed << item.id();
    }
    if (!failed.isEmpty())
        fireAndForget(reprobe(failed), "FileListProvider.reprobeFailedFiles");
}

QCoro::Task<> FileListProvider::reprobe(QStringList ids)
{
    std::vector<QCoro::Task<>> loads;
    loads.reserve(size_t(ids.size()));
    for (const QString &id : ids)
        loads.push_back(refreshMediaInfo(id));
    QPointer guard(this);
    for (QCoro::Task<> &load : loads) {
        co_await load;
        if (!guard)
            co_return;
    }
}

namespace {
QString probeKey(const QString &id, const QString &path)
{
    return id + QLatin1Char('\n') + path;
}
} // namespace

QCoro::Task<> FileListProvider::loadMediaInfo(QString id, QString path)
{
    QPointer guard(this);
    // A probe asked for again (a refresh) replaces the one still under way for the entry.
    const QString key = probeKey(id, path);
    if (const auto earlier = m_probes.constFind(key); earlier != m_probes.constEnd())
        ProbeCancellation(*earlier).cancel();
    const ProbeCancellation cancellation;
    m_probes.insert(key, cancellation);
    std::optional<MediaInfo> info;
    QString failure;
    try {
        info = co_await m_ffprobe.probe(path, cancellation);
    } catch (const std::exception &error) {
        if (!cancellation.isCancelled())
            debugLog("FileListProvider", path + QStringLiteral(": ") + exceptionText(error));
        failure = failureText(error);
    } catch (...) {
        failure = failureText(std::runtime_error("unknown error"));
    }
    if (!guard)
        co_return;
    if (const auto own = m_probes.constFind(key); own != m_probes.constEnd() && *own == cancellation)
        m_probes.erase(own);
    // Withdrawn: the entry went away, or a newer probe of it took over.
    if (cancellation.isCancelled())
        co_return;

    // The entry may have been removed, or the list cleared, while ffprobe ran: then the
    // result is dropped. Otherwise it lands on the entry as it is now, so a selection
    // change made meanwhile stays.
    const qsizetype index = indexOfEntry(id, path);
    if (index < 0)
        co_return;
    const FileItem &current = m_files[index];
    if (info)
        m_files[index] = current.copyWith({.mediaInfo = std::move(*info), .isLoading = false});
    else
        m_files[index] = current.copyWith({.isLoading = false, .error = failure});
    commit();
}

void FileListProvider::withdrawProbesOfRemovedFiles()
{
    if (m_probes.isEmpty())
        return;
    QSet<QString> listed;
    listed.reserve(m_files.size());
    for (const FileItem &item : std::as_const(m_files))
        listed.insert(probeKey(item.id(), item.path()));
    for (auto it = m_probes.begin(); it != m_probes.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        it->cancel();
        it = m_probes.erase(it);
    }
}

qsizetype FileListProvider::indexOf(const QString &id) const
{
    // Gives the position of the first match, or -1, which callers must test before indexing.
    const auto it = std::find_if(m_files.cbegin(), m_files.cend(),
                                 [&id](const FileItem &item) { return item.id() == id; });
    return it == m_files.cend() ? -1 : qsizetype(it - m_files.cbegin());
}

qsizetype FileListProvider::indexOfEntry(const QString &id, const QString &path) const
{
    // Ids are a millisecond stamp plus the list length, so removing a file and adding another
    // within the same millisecond repeats an id; the path tells the two apart, which keeps a
    // late probe result off a different file.
    const auto it = std::find_if(m_files.cbegin(), m_files.cend(),
                                 [&](const FileItem &item) { return item.id() == id && item.path() == path; });
    return it == m_files.cend() ? -1 : qsizetype(it - m_files.cbegin());
}

// ---- changing ----

void FileListProvider::commit()
{
    // The view is dropped before the signal because a listener may call filteredFiles while
    // handling it; in the other order it would be handed the old view.
    m_view.reset();
    Q_EMIT changed();
}

void FileListProvider::removeFile(const QString &id)
{
    m_files.removeIf([&id](const FileItem &item) { return item.id() == id; });
    withdrawProbesOfRemovedFiles();
    commit();
}

void FileListProvider::toggleSelection(const QString &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_files[index] = m_files[index].copyWith({.isSelected = !m_files[index].isSelected()});
    commit();
}

template<typename Flag>
void FileListProvider::setEverySelection(Flag flag)
{
    // The items are replaced in this list's own data: copies handed out earlier by files() share
    // it only until this write and keep their old flags. One commit after the loop means one
    // changed signal however many files there are.
    for (FileItem &item : m_files)
        item = item.copyWith({.isSelected = flag(item)});
    commit();
}

void FileListProvider::selectAll()
{
    setEverySelection([](const FileItem &) { return true; });
}

void FileListProvider::deselectAll()
{
    setEverySelection([](const FileItem &) { return false; });
}

void FileListProvider::invertSelection()
{
    setEverySelection([](const FileItem &item) { return !item.isSelected(); });
}

void FileListProvider::removeSelectedFiles()
{
    m_files.removeIf([](const FileItem &item) { return item.isSelected(); });
    withdrawProbesOfRemovedFiles();
    commit();
}

void FileListProvider::clearFiles()
{
    m_files.clear();
    withdrawProbesOfRemovedFiles();
    commit();
}

void FileListProvider::setSortOption(SortOption option)
{
    // The files are not reordered here; only the view is, on its next read, so the order of
    // addition survives any number of sort changes.
    m_sortOption = option;
    commit();
}

void FileListProvider::setSearchQuery(const QString &query)
{
    // Stored as typed, for the search field to read back; buildView lowercases it but does not
    // trim it, so spaces take part in the match.
    m_searchQuery = query;
    commit();
}
