/*
 * Holds the choices for each edit and for the merge list, probes the chosen files, says why an
 * operation cannot start, and runs edits through the edit service. Setters store a value and emit
 * changed; the execute methods check their precondition, copy the choices and pass a starter to
 * run, which tracks the edit until it ends. Beside that runs the keyframe note for lossless trims:
 * a change of file, range or mode goes through trimChanged, which drops the old note and starts a
 * timer, and readKeyframes later fills in the new one. A turn number tells a current reading from
 * an outdated one.
 */
#include "providers/edit_provider.h"

#include "base/platform/foreign_file_name.h"
#include "base/support/fire_and_forget.h"
#include "services/edit_rules.h"
#include "services/edit_service.h"
#include "services/failure_text.h"
#include "services/output_path.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A drag of the range moves the start many times a second; the keyframes are read once it
// rests.
constexpr std::chrono::milliseconds kKeyframeDelay{200};
// losslessCut and cancelLosslessCut must be given the same key, so that the cancel names the
// reading that was started.
const QString kKeyframeKey = QStringLiteral("trim");

// An execute operation whose precondition fails completes with nothing.
QCoro::Task<EditProvider::TaskPtr> nothing()
{
    co_return EditProvider::TaskPtr();
}

// "/" everywhere, and the native separator (a backslash on Windows); elsewhere a backslash is
// an ordinary character of a file name.
qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == QLatin1Char('/') || path[i] == QDir::separator())
            return i;
    }
    // The -1 suits generateOutputPath, which adds one to the result: without a separator the file
    // name begins at 0 and is the whole path.
    return -1;
}

// The folder part of a path: the text before its last separator, "." when it has none.
QString folderOf(const QString &path)
{
    // A folder reported by the platform wins over the text of the path.
    if (const auto real = platform::realFolderOf(path))
        return *real;
    const qsizetype cut = lastSeparator(path);
    // For "/clip.mp4" the cut is 0 and the folder is empty; the callers add "/" themselves, so the
    // result still lies in the root.
    return cut < 0 ? QStringLiteral(".") : path.left(cut);
}
} // namespace

EditProvider::EditProvider(EditService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(&m_service, &EditService::taskUpdated, this, &EditProvider::onTaskUpdated);
    connect(&m_service, &EditService::taskProgressed, this, &EditProvider::onTaskProgressed);
    m_keyframeTimer = new QTimer(this);
    // Starting a running timer begins its interval again, so a run of changes 50 ms apart leads to
    // one reading, 200 ms after the last of them.
    m_keyframeTimer->setSingleShot(true);
    m_keyframeTimer->setInterval(kKeyframeDelay);
    connect(m_keyframeTimer, &QTimer::timeout, this, &EditProvider::readKeyframesLater);
}

void EditProvider::setCurrentFile(std::optional<QString> path)
{
    m_currentFile = std::move(path);
    // The range goes back to 0–0, which refusal and executeTrim both reject until an end is set.
    // This comes before trimChanged, which looks at the file and the range to decide whether
    // keyframes are worth reading.
    m_trimStart = m_trimEnd = std::chrono::microseconds{0};
    if (m_currentFile)
        learn(*m_currentFile);
    trimChanged();
    Q_EMIT changed();
}

void EditProvider::learn(const QString &path)
{
    // Read again each time it is chosen: the file may have changed since (FFprobe's own
    // memory of a file answers at once when it has not).
    m_infos.remove(path);
    m_readErrors.remove(path);
    // One read per path at a time: a second request while one is open is answered by that one.
    // Both old answers are already gone here, so the file counts as unknown until then.
    if (m_reading.contains(path))
        return;
    m_reading.insert(path);
    fireAndForget(read(path), "EditProvider.read");
}

QCoro::Task<> EditProvider::read(QString path)
{
    QPointer guard(this);
    // From the event loop, always: the answer is a change of its own, never folded into the
    // setter that asked (a missing file fails at once).
    co_await QCoro::sleepFor(std::chrono::milliseconds{0});
    if (!guard)
        co_return;
    std::optional<MediaInfo> info;
    QString error;
    try {
        info = co_await m_service.probe(path);
    } catch (const std::exception &failure) {
        error = failureText(failure);
    }
    if (!guard)
        co_return;
    // Taken off before changed is emitted, so a listener that chooses the file again starts a
    // fresh read. After this the path has either an info or an error, not both.
    m_reading.remove(path);
    if (info)
        m_infos.insert(path, *info);
    else
        m_readErrors.insert(path, error);
    Q_EMIT changed();
}

std::optional<MediaInfo> EditProvider::mediaInfo(const QString &path) const
{
    const auto at = m_infos.constFind(path);
    return at == m_infos.cend() ? std::nullopt : std::optional(*at);
}

std::optional<QString> EditProvider::readError(const QString &path) const
{
    const auto at = m_readErrors.constFind(path);
    return at == m_readErrors.cend() ? std::nullopt : std::optional(*at);
}

// All or nothing: with three files of which two are probed the list is empty, so a comparison is
// not made on part of the merge.
QList<MediaInfo> EditProvider::mergeInfos() const
{
    QList<MediaInfo> infos;
    for (const QString &path : m_mergeFiles) {
        const auto at = m_infos.constFind(path);
        if (at == m_infos.cend())
            return {};
        infos << *at;
    }
    return infos;
}

// Checks run from what the user must do first (choose files) to what the media forbids. A file
// whose probe is still open is not refused on its content; the changed signal after the probe is
// the moment to ask again.
std::optional<QString> EditProvider::refusal(EditOperation operation) const
{
    if (operation == EditOperation::merge) {
        if (m_mergeFiles.size() < 2)
            return QStringLiteral("병합할 파일을 두 개 이상 추가하세요.");
        for (const QString &path : m_mergeFiles) {
            if (const auto error = readError(path))
                return QFileInfo(path).fileName() + QStringLiteral(": ") + *error;
        }
        return editrules::mergeCopyRefusal(mergeInfos());
    }
    if (!m_currentFile)
        return QStringLiteral("편집할 파일을 선택하세요.");
    if (const auto error = readError(*m_currentFile))
        return *error;
    const std::optional<MediaInfo> info = mediaInfo(*m_currentFile);
    switch (operation) {
    case EditOperation::trim:
        if (!(m_trimStart < m_trimEnd))
            return QStringLiteral("종료 시간이 시작 시간보다 뒤여야 합니다.");
        return info ? editrules::trimRefusal(*info, m_trimStart, m_trimEnd) : std::nullopt;
    case EditOperation::rotate:
        return info ? editrules::videoRefusal(*info, QStringLiteral("회전할")) : std::nullopt;
    case EditOperation::flip:
        return info ? editrules::videoRefusal(*info, QStringLiteral("뒤집을")) : std::nullopt;
    case EditOperation::resize:
        // The size is judged first because it needs no probe.
        if (const auto size = editrules::sizeRefusal(m_targetWidth, m_targetHeight))
            return size;
        return info ? editrules::videoRefusal(*info, QStringLiteral("해상도를 바꿀")) : std::nullopt;
    case EditOperation::speed:
    // Merge has returned above and is listed to complete the switch. Speed has no check beyond a
    // chosen, readable file.
    case EditOperation::merge:
        break;
    }
    return std::nullopt;
}

bool EditProvider::mergeNeedsReencoding() const
{
    // True when the files may be joined by kind but not by plain copying. While a probe is open
    // the list is empty and the answer is false.
    const QList<MediaInfo> infos = mergeInfos();
    return m_mergeFiles.size() >= 2 && !infos.isEmpty() && !editrules::mergeKindsRefusal(infos)
        && editrules::mergeCopyRefusal(infos).has_value();
}

void EditProvider::setTrimStart(std::chrono::microseconds time)
{
    // The start is not compared with the end here. A reversed range is kept, as it may occur while
    // both ends are being edited; refusal reports it, and trimChanged reads no keyframes for it.
    m_trimStart = time;
    trimChanged();
    Q_EMIT changed();
}

void EditProvider::setTrimEnd(std::chrono::microseconds time)
{
    m_trimEnd = time;
    trimChanged();
    Q_EMIT changed();
}

void EditProvider::setTrimMode(TrimMode mode)
{
    m_trimMode = mode;
    trimChanged();
    Q_EMIT changed();
}

void EditProvider::setRotateAngle(RotateAngle angle)
{
    m_rotateAngle = angle;
    Q_EMIT changed();
}

void EditProvider::setFlipDirection(FlipDirection direction)
{
    m_flipDirection = direction;
    Q_EMIT changed();
}

void EditProvider::setSpeedMultiplier(double speed)
{
    // NaN would slip through a clamp; it means nothing here, so it keeps the normal speed.
    m_speedMultiplier = std::isnan(speed) ? 1.0 : std::clamp(speed, 0.25, 4.0);
    Q_EMIT changed();
}

void EditProvider::setTargetResolution(int width, int height)
{
    m_targetWidth = width;
    m_targetHeight = height;
    Q_EMIT changed();
}

void EditProvider::setMaintainAspectRatio(bool maintain)
{
    m_maintainAspectRatio = maintain;
    Q_EMIT changed();
}

void EditProvider::addMergeFile(const QString &path)
{
    // Each path appears once at most, which lets removeMergeFile take out a single match.
    if (m_mergeFiles.contains(path))
        return;
    m_mergeFiles.append(path);
    learn(path);
    Q_EMIT changed();
}

void EditProvider::removeMergeFile(const QString &path)
{
    // The probed info stays, since the same path may also be the current file; adding the path
    // again has it read anew.
    m_mergeFiles.removeOne(path);
    Q_EMIT changed();
}

void EditProvider::reorderMergeFiles(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= m_mergeFiles.size())
        return;
    const QString moved = m_mergeFiles.takeAt(oldIndex);
    // newIndex is a slot counted before the removal, so moving down loses one. In A, B, C a move
    // from 0 to 2 inserts A at 1 and gives B, A, C; from 0 to 3 it gives B, C, A. The clamp uses
    // the shortened list, whose size is the append position.
    const int target = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, int(m_mergeFiles.size()));
    m_mergeFiles.insert(target, moved);
    Q_EMIT changed();
}

QString EditProvider::generateOutputPath(const QString &inputPath, const QString &suffix, qint64 epochMillis)
{
    const QString fileName = inputPath.mid(lastSeparator(inputPath) + 1);
    // Searched in the file name alone, so a dot in a folder name does not count. "clip.tar.gz"
    // splits into "clip.tar" and ".gz", and a name without a dot gets ".mkv".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QStringLiteral(".mkv") : fileName.mid(dot);
    // For "clip.mp4", "trimmed" and 1000 the ending is "_trimmed_1000.mp4". It is passed to
    // fitFileName apart from the base name.
    const QString ending = QLatin1Char('_') + suffix + QLatin1Char('_') + QString::number(epochMillis) + extension;
    return folderOf(inputPath) + QLatin1Char('/') + fitFileName(baseName, ending);
}

QString EditProvider::mergeOutputPath(const QString &firstInputPath, qint64 epochMillis)
{
    return folderOf(firstInputPath) + QStringLiteral("/merged_") + QString::number(epochMillis)
        + QStringLiteral(".mp4");
}

QString EditProvider::outputFor(const QString &suffix) const
{
    // An output path that was set wins over a generated one. Otherwise the current file is
    // dereferenced, so callers must have checked that there is one.
    return m_outputPath ? *m_outputPath : generateOutputPath(*m_currentFile, suffix, m_clock());
}

std::optional<double> EditProvider::progress() const
{
    // With several edits running, the one started last is shown; when it ends, the one before it
    // takes over.
    return m_running.isEmpty() ? std::nullopt : m_running.last()->progress;
}

void EditProvider::onTaskUpdated(const TaskPtr &task)
{
    // Announced while one of our calls is starting: our edit (the service has other callers
    // in principle, and their edits are not ours to show or cancel).
    if (!m_starting || task->finished || m_running.contains(task))
        return;
    m_running.append(task);
    Q_EMIT changed();
}

void EditProvider::onTaskProgressed(const TaskPtr &task)
{
    if (m_running.contains(task))
        Q_EMIT changed();
}

// Starts an edit and follows it to its end. The service announces the new task through taskUpdated
// while start() is executing, and m_starting tells onTaskUpdated that this announcement belongs to
// this provider.
QCoro::Task<EditProvider::TaskPtr> EditProvider::run(std::function<QCoro::Task<TaskPtr>()> start)
{
    QPointer guard(this);
    std::optional<QCoro::Task<TaskPtr>> edit;
    {
        // The flag covers the call alone and not the wait after it; otherwise edits begun by other
        // callers in the meantime would be listed as ours. The rollback also restores it when
        // start() throws.
        const QScopedValueRollback starting(m_starting, true);
        edit.emplace(start());
    }
    TaskPtr task = co_await std::move(*edit);
    if (guard) {
        // Removed before changed is emitted, so listeners no longer see the ended edit in
        // progress().
        m_running.removeOne(task);
        m_lastResult = task;
        Q_EMIT changed();
    }
    co_return task;
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeTrim()
{
    if (!m_currentFile || !(m_trimStart < m_trimEnd))
        return nothing();
    // The choices are copied into the lambda, which run keeps in its coroutine frame. Moving a
    // control during the edit therefore does not alter what was started.
    return run([this, in = *m_currentFile, out = outputFor(QStringLiteral("trimmed")), start = m_trimStart,
                end = m_trimEnd, mode = m_trimMode] { return m_service.trim(in, out, start, end, mode); });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeRotate()
{
    if (!m_currentFile)
        return nothing();
    return run([this, in = *m_currentFile, out = outputFor(QStringLiteral("rotated")), angle = m_rotateAngle] {
        return m_service.rotate(in, out, angle);
    });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeFlip()
{
    if (!m_currentFile)
        return nothing();
    return run([this, in = *m_currentFile, out = outputFor(QStringLiteral("flipped")), direction = m_flipDirection] {
        return m_service.flip(in, out, direction);
    });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeResize()
{
    if (!m_currentFile)
        return nothing();
    return run([this, in = *m_currentFile, out = outputFor(QStringLiteral("resized")), width = m_targetWidth,
                height = m_targetHeight,
                keep = m_maintainAspectRatio] { return m_service.resize(in, out, width, height, keep); });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeSpeedChange()
{
    if (!m_currentFile)
        return nothing();
    return run([this, in = *m_currentFile, out = outputFor(QStringLiteral("speed")), speed = m_speedMultiplier] {
        return m_service.changeSpeed(in, out, speed);
    });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeMerge(QString outputPath, MergeMode mode)
{
    // Checked here as well as in the overload below, because this one can be called directly with
    // an output path. The other needs the check before it calls first() on the list.
    if (m_mergeFiles.size() < 2)
        return nothing();
    return run([this, files = m_mergeFiles, outputPath, mode] { return m_service.merge(files, outputPath, mode); });
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeMerge(MergeMode mode)
{
    if (m_mergeFiles.size() < 2)
        return nothing();
    // Beside the inputs rather than in a temporary folder, which may be emptied at the next
    // start and does not exist everywhere; the service claims the name, or the next free one.
    return executeMerge(mergeOutputPath(m_mergeFiles.first(), m_clock()), mode);
}

QCoro::Task<> EditProvider::cancel()
{
    // Every request is started before the first wait. Awaiting inside the loop over m_running
    // would not do, because run removes ended edits from that list in between.
    std::vector<QCoro::Task<bool>> requests;
    for (const TaskPtr &task : std::as_const(m_running))
        requests.push_back(m_service.cancel(task->id));
    for (auto &request : requests)
        co_await request;
}

void EditProvider::trimChanged()
{
    // A note describes one file, range and mode, so any change makes it void. The callers emit
    // changed after this, which takes the note off the screen.
    m_losslessCut.reset();
    // A turn other than 0 means a reading is under way. Setting it to 0 makes that reading's late
    // answer fail the comparison in readKeyframes, even if the cancel comes too late.
    if (m_keyframeTurn != 0) {
        m_service.cancelLosslessCut(kKeyframeKey);
        m_keyframeTurn = 0;
    }
    m_keyframeDue = m_currentFile && m_trimMode == TrimMode::lossless && m_trimStart < m_trimEnd;
    if (m_keyframeDue)
        m_keyframeTimer->start();
    else
        m_keyframeTimer->stop();
}

void EditProvider::readKeyframesLater()
{
    // m_keyframeDue is set only with a current file and a range that is not empty, and it is
    // worked out again at each change, so the file can be dereferenced below.
    if (!m_keyframeDue)
        return;
    m_keyframeDue = false;
    m_keyframeTurn = ++m_keyframeTurns;
    fireAndForget(readKeyframes(*m_currentFile, m_trimStart, m_trimEnd, m_keyframeTurn), "EditProvider.keyframes");
}

QCoro::Task<> EditProvider::readKeyframes(QString path, std::chrono::microseconds start, std::chrono::microseconds end,
                                          quint64 turn)
{
    QPointer guard(this);
    std::optional<LosslessCut> cut;
    try {
        cut = co_await m_service.losslessCut(path, start, end, kKeyframeKey);
    } catch (const std::exception &) {
        // No note rather than an error: the cut itself reports what is wrong with the file.
    }
    // If turn 4 is reading and the range changes, m_keyframeTurn becomes 0 and later 5; the answer
    // of turn 4 matches neither and is dropped.
    if (!guard || m_keyframeTurn != turn)
        co_return;
    m_keyframeTurn = 0;
    m_losslessCut = cut;
    Q_EMIT changed();
}

// Reads at once, for a caller that cannot wait for the timer, and replaces a reading that is due
// or under way. Unlike readKeyframes it passes failures on to the caller.
QCoro::Task<std::optional<LosslessCut>> EditProvider::readLosslessCut()
{
    m_keyframeTimer->stop();
    m_keyframeDue = false;
    if (!m_currentFile || m_trimMode != TrimMode::lossless || !(m_trimStart < m_trimEnd))
        co_return std::nullopt;
    const quint64 turn = m_keyframeTurn = ++m_keyframeTurns;
    QPointer guard(this);
    std::optional<LosslessCut> cut;
    try {
        cut = co_await m_service.losslessCut(*m_currentFile, m_trimStart, m_trimEnd, kKeyframeKey);
    } catch (...) {
        // Reset only while the turn is still its own, so that a newer reading is not marked as
        // finished.
        if (guard && m_keyframeTurn == turn)
            m_keyframeTurn = 0;
        throw;
    }
    if (guard && m_keyframeTurn == turn) {
        m_keyframeTurn = 0;
        m_losslessCut = cut;
        Q_EMIT changed();
    }
    // Returned even when the range has changed meanwhile; it then describes the range at the time
    // of the call and is not stored as the note.
    co_return cut;
}

// The start is kept, and handed to FFmpeg, in whole milliseconds; a keyframe seldom falls on
// one (1.666667 s at 30 fps). Cut down, the start would fall before the keyframe and a
// lossless cut would begin a whole group earlier; rounded up, the keyframe at or before it
// is the one meant.
static std::chrono::microseconds onWholeMilliseconds(std::chrono::microseconds keyframe)
{
    // 1,666,667 µs becomes 1667 ms, where cutting down would give 1666 ms, just before the
    // keyframe. A time already on a whole millisecond, such as 2,000,000 µs, stays as it is.
    return std::chrono::ceil<std::chrono::milliseconds>(keyframe);
}

bool EditProvider::canMoveTrimStartToKeyframe() const
{
    return m_losslessCut && m_losslessCut->startsEarly();
}

bool EditProvider::canMoveTrimStartToNextKeyframe() const
{
    // A next keyframe at or past the end does not qualify, because starting there would leave
    // nothing to cut.
    return m_losslessCut && m_losslessCut->nextKeyframe && *m_losslessCut->nextKeyframe < m_trimEnd;
}

bool EditProvider::moveTrimStartToKeyframe()
{
    if (!canMoveTrimStartToKeyframe())
        return false;
    // The new time is worked out before setTrimStart discards the note it comes from. A second
    // call straight after this returns false until keyframes have been read for the new range.
    setTrimStart(onWholeMilliseconds(m_losslessCut->start));
    return true;
}

bool EditProvider::moveTrimStartToNextKeyframe()
{
    if (!canMoveTrimStartToNextKeyframe())
        return false;
    setTrimStart(onWholeMilliseconds(*m_losslessCut->nextKeyframe));
    return true;
}

QCoro::Task<> EditProvider::dispose()
{
    co_await m_service.dispose();
}
