#pragma once

#include "models/enums.h"
#include "services/edit_task.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class EditService;

// The state behind the edit page: the file being edited, the choices of each edit, and the
// outcome of the latest edit. Every setter notifies, also when the value is unchanged.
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
    // The latest edit that has ended, with its outcome; absent before the first.
    const TaskPtr &lastResult() const { return m_lastResult; }

    void setCurrentFile(std::optional<QString> path);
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
    QCoro::Task<TaskPtr> executeMerge(QString outputPath);

    QCoro::Task<> dispose();

    // Beside the input: directory + "/" + base name + "_" + suffix + "_" + stamp + extension.
    static QString generateOutputPath(const QString &inputPath, const QString &suffix, qint64 epochMillis);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<TaskPtr> finish(QCoro::Task<TaskPtr> edit);
    QString outputFor(const QString &suffix) const;

    EditService &m_service;
    std::optional<QString> m_currentFile;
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
};
