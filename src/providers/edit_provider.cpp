#include "providers/edit_provider.h"

#include "services/edit_service.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// An execute operation whose precondition fails completes with nothing.
QCoro::Task<EditProvider::TaskPtr> nothing()
{
    co_return EditProvider::TaskPtr();
}
} // namespace

EditProvider::EditProvider(EditService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

void EditProvider::setCurrentFile(std::optional<QString> path)
{
    m_currentFile = std::move(path);
    m_trimStart = m_trimEnd = std::chrono::microseconds{0};
    Q_EMIT changed();
}

void EditProvider::setTrimStart(std::chrono::microseconds time)
{
    m_trimStart = time;
    Q_EMIT changed();
}

void EditProvider::setTrimEnd(std::chrono::microseconds time)
{
    m_trimEnd = time;
    Q_EMIT changed();
}

void EditProvider::setTrimMode(TrimMode mode)
{
    m_trimMode = mode;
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
    if (m_mergeFiles.contains(path))
        return;
    m_mergeFiles.append(path);
    Q_EMIT changed();
}

void EditProvider::removeMergeFile(const QString &path)
{
    m_mergeFiles.removeOne(path);
    Q_EMIT changed();
}

void EditProvider::reorderMergeFiles(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= m_mergeFiles.size())
        return;
    const QString moved = m_mergeFiles.takeAt(oldIndex);
    const int target = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, int(m_mergeFiles.size()));
    m_mergeFiles.insert(target, moved);
    Q_EMIT changed();
}

QString EditProvider::generateOutputPath(const QString &inputPath, const QString &suffix, qint64 epochMillis)
{
    qsizetype cut = inputPath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = inputPath.lastIndexOf(QLatin1Char('\\'));
    const QString directory = cut < 0 ? QStringLiteral(".") : inputPath.left(cut);
    const QString fileName = inputPath.split(QLatin1Char('/')).last().split(QLatin1Char('\\')).last();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);
    const qsizetype extensionStart = inputPath.lastIndexOf(QLatin1Char('.'));
    const QString extension = extensionStart < 0 ? QString() : inputPath.mid(extensionStart);
    return directory + QLatin1Char('/') + baseName + QLatin1Char('_') + suffix + QLatin1Char('_')
        + QString::number(epochMillis) + extension;
}

QString EditProvider::outputFor(const QString &suffix) const
{
    return generateOutputPath(*m_currentFile, suffix, QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::finish(QCoro::Task<TaskPtr> edit)
{
    QPointer guard(this);
    TaskPtr task = co_await edit;
    if (guard) {
        m_lastResult = task;
        Q_EMIT changed();
    }
    co_return task;
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeTrim()
{
    if (!m_currentFile || !(m_trimStart < m_trimEnd))
        return nothing();
    return finish(
        m_service.trim(*m_currentFile, outputFor(QStringLiteral("trimmed")), m_trimStart, m_trimEnd, m_trimMode));
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeRotate()
{
    if (!m_currentFile)
        return nothing();
    return finish(m_service.rotate(*m_currentFile, outputFor(QStringLiteral("rotated")), m_rotateAngle));
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeFlip()
{
    if (!m_currentFile)
        return nothing();
    return finish(m_service.flip(*m_currentFile, outputFor(QStringLiteral("flipped")), m_flipDirection));
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeResize()
{
    if (!m_currentFile)
        return nothing();
    return finish(m_service.resize(*m_currentFile, outputFor(QStringLiteral("resized")), m_targetWidth, m_targetHeight,
                                   m_maintainAspectRatio));
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeSpeedChange()
{
    if (!m_currentFile)
        return nothing();
    return finish(m_service.changeSpeed(*m_currentFile, outputFor(QStringLiteral("speed")), m_speedMultiplier));
}

QCoro::Task<EditProvider::TaskPtr> EditProvider::executeMerge(QString outputPath)
{
    if (m_mergeFiles.size() < 2)
        return nothing();
    return finish(m_service.merge(m_mergeFiles, outputPath));
}

QCoro::Task<> EditProvider::dispose()
{
    co_await m_service.dispose();
}
