#pragma once

#include "models/enums.h"
#include "models/media_info.h"
#include "services/edit_service.h"
#include "services/edit_task.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EditService;
class QTimer;

// The edits the page offers, for asking whether one applies.
enum class EditOperation { trim, rotate, flip, resize, speed, merge };

// The state behind the edit page: the file being edited, the choices of each edit, the edits
// running (with their progress) and the outcome of the latest edit. Every setter notifies,
// also when the value is unchanged; an edit notifies when it starts, as it progresses and
// when it ends.
class EditProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditProvider)

public:
    using TaskPtr = std::shared_ptr<EditTask>;

    explicit EditProvider(EditService &service, QObject *parent = nullptr);

    const std::optional<QString> &currentFile() const { return m_currentFile; }
    std::chrono::microseconds trimStart() const { return m_trimStart; }
    std::chrono::microseconds trimEnd() const { return m_trimEnd; }
    TrimMode trimMode() const { return m_trimMode; }
    RotateAngle rotateAngle() const { return m_rotateAngle; }
    FlipDirection flipDirection() const { return m_flipDirection; }
    double speedMultiplier() const { return m_speedMultiplier; }
    int targetWidth() const { return m_targetWidth; }
    int targetHeight() const { return m_targetHeight; }
    bool maintainAspectRatio() const { return m_maintainAspectRatio; }
    QStringList mergeFiles() const { return m_mergeFiles; }
    // What FFprobe says of a file of this page (the current file or one to merge); absent
    // while it is being read or when it cannot be read.
    std::optional<MediaInfo> mediaInfo(const QString &path) const;
    // Why FFprobe could not read the file, in words a person reads; absent otherwise.
    std::optional<QString> readError(const QString &path) const;
    // Why the edit cannot be applied now, in words a person reads; nothing when it can. An
    // edit whose file is still being read is not refused here: the edit checks again.
    std::optional<QString> refusal(EditOperation operation) const;
    // The merge list cannot be joined as it is, but can be once re-encoded.
    bool mergeNeedsReencoding() const;

    // Where a lossless trim of the chosen times would really start (the keyframe at or
    // before the start) and how long it would be; read shortly after the file or the times
    // stop changing. Absent in precise mode, while it is read, and when it cannot be read.
    const std::optional<LosslessCut> &losslessCut() const { return m_losslessCut; }
    bool isReadingKeyframes() const { return m_keyframeDue || m_keyframeTurn != 0; }
    // Reads it now (the command line, which prints it before the cut); absent in precise
    // mode and without a usable range. Throws as FFprobe does.
    QCoro::Task<std::optional<LosslessCut>> readLosslessCut();
    // Whether the start can move to where the lossless cut really starts (it starts early),
    // or to the keyframe after the chosen start (one before the end); what the trim page offers.
    bool canMoveTrimStartToKeyframe() const;
    bool canMoveTrimStartToNextKeyframe() const;
    // Moves the start there; false (and nothing changes) while that is not offered.
    bool moveTrimStartToKeyframe();
    bool moveTrimStartToNextKeyframe();

    // The latest edit that has ended, with its outcome; absent before the first.
    const TaskPtr &lastResult() const { return m_lastResult; }
    // Whether an edit started here is still running.
    bool isRunning() const { return !m_running.isEmpty(); }
    int runningCount() const { return static_cast<int>(m_running.size()); }
    // How far the edit started last (of those still running) has come, 0 to 1; absent when
    // none runs or its length is unknown.
    std::optional<double> progress() const;

    void setCurrentFile(std::optional<QString> path);
    // Where the single-file edits write (the command line's -o); without one, beside the input
    // under a new name, as the window always does.
    void setOutputPath(std::optional<QString> path) { m_outputPath = std::move(path); }
    void setTrimStart(std::chrono::microseconds time);
    void setTrimEnd(std::chrono::microseconds time);
    void setTrimMode(TrimMode mode);
    void setRotateAngle(RotateAngle angle);
    void setFlipDirection(FlipDirection direction);
    void setSpeedMultiplier(double speed); // clamped to 0.25 … 4.0
    void setTargetResolution(int width, int height);
    void setMaintainAspectRatio(bool maintain);
    void addMergeFile(const QString &path);
    void removeMergeFile(const QString &path);
    // newIndex counts positions in the list as it was before the move (drag-to-reorder).
    void reorderMergeFiles(int oldIndex, int newIndex);

    // Each completes with the service's task, or with nothing when its precondition fails.
    QCoro::Task<TaskPtr> executeTrim();
    QCoro::Task<TaskPtr> executeRotate();
    QCoro::Task<TaskPtr> executeFlip();
    QCoro::Task<TaskPtr> executeResize();
    QCoro::Task<TaskPtr> executeSpeedChange();
    QCoro::Task<TaskPtr> executeMerge(QString outputPath, MergeMode mode = MergeMode::copy);
    // Into "merged_<stamp>.mp4" beside the first file of the list (the next free name when
    // that one is taken).
    QCoro::Task<TaskPtr> executeMerge(MergeMode mode = MergeMode::copy);

    // Stops every edit started here that is still running; each ends unsucceeded with the
    // error "Cancelled" and leaves no output. Asked again, FFmpeg is stopped at once.
    // Completes once each has been asked to stop (after the runner's grace period).
    QCoro::Task<> cancel();

    QCoro::Task<> dispose();

    // Where the output names' stamps come from: milliseconds since the Unix epoch.
    void setClock(std::function<qint64()> epochMillis) { m_clock = std::move(epochMillis); }

    // Beside the input: directory + "/" + base name + "_" + suffix + "_" + stamp + extension.
    // The folder ends at the last separator of the platform ("/", and "\" on Windows); base
    // name and extension come from the file name alone. An input without an extension gets
    // ".mkv", since FFmpeg cannot write a file whose container it cannot tell, and Matroska
    // holds any stream an edit may copy. The base name is shortened when the whole name
    // would be longer than a file system allows.
    static QString generateOutputPath(const QString &inputPath, const QString &suffix, qint64 epochMillis);
    // Beside the first file of a merge: directory + "/merged_" + stamp + ".mp4".
    static QString mergeOutputPath(const QString &firstInputPath, qint64 epochMillis);

Q_SIGNALS:
    void changed();

private:
    // Starts the service call (which announces its task before returning: that is how the
    // running edits are known), waits for its end and records the outcome.
    QCoro::Task<TaskPtr> run(std::function<QCoro::Task<TaskPtr>()> start);
    void onTaskUpdated(const TaskPtr &task);
    // Reads the file with FFprobe unless it has been read; notifies when the answer is in.
    void learn(const QString &path);
    QCoro::Task<> read(QString path);
    QList<MediaInfo> mergeInfos() const; // empty while one is unknown
    void onTaskProgressed(const TaskPtr &task);
    QString outputFor(const QString &suffix) const;
    // The trim's file or times have changed: what was read of the keyframes is stale.
    void trimChanged();
    void readKeyframesLater();
    QCoro::Task<> readKeyframes(QString path, std::chrono::microseconds start, std::chrono::microseconds end,
                                quint64 turn);

    EditService &m_service;
    std::optional<QString> m_currentFile;
    std::optional<QString> m_outputPath;
    std::chrono::microseconds m_trimStart{0};
    std::chrono::microseconds m_trimEnd{0};
    TrimMode m_trimMode = TrimMode::lossless;
    RotateAngle m_rotateAngle = RotateAngle::cw90;
    FlipDirection m_flipDirection = FlipDirection::horizontal;
    double m_speedMultiplier = 1.0;
    int m_targetWidth = 1920;
    int m_targetHeight = 1080;
    bool m_maintainAspectRatio = true;
    QStringList m_mergeFiles;
    TaskPtr m_lastResult;
    QHash<QString, MediaInfo> m_infos;
    QHash<QString, QString> m_readErrors;
    QSet<QString> m_reading;
    QList<TaskPtr> m_running; // oldest first
    bool m_starting = false;
    std::function<qint64()> m_clock;
    std::optional<LosslessCut> m_losslessCut;
    QTimer *m_keyframeTimer = nullptr;
    bool m_keyframeDue = false;
    quint64 m_keyframeTurn = 0; // the running read's number; 0 when none runs
    quint64 m_keyframeTurns = 0;
};
