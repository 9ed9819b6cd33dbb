#include "providers/thumbnail_provider.h"

#include "engine/ffmpeg/frame_grabber.h"
#include "models/media_info.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

ThumbnailProvider::ThumbnailProvider(QObject *parent)
    : QObject(parent)
    , m_grabber(new FrameGrabber(this))
{
    // Each FFmpeg decodes with threads of its own: a few at once fill the machine without
    // starving the window.
    m_grabber->setConcurrency(std::clamp(QThread::idealThreadCount() / 4, 2, 4));
    connect(m_grabber, &FrameGrabber::frameReady, this, &ThumbnailProvider::onReady);
    connect(m_grabber, &FrameGrabber::frameFailed, this, &ThumbnailProvider::onFailed);
}

ThumbnailProvider::~ThumbnailProvider()
{
    m_grabber->cancelAll();
}

std::chrono::microseconds ThumbnailProvider::pointOf(const MediaInfo &info)
{
    return info.duration > std::chrono::microseconds{0} ? info.duration / 10 : std::chrono::microseconds{0};
}

std::pair<qint64, qint64> ThumbnailProvider::stamp(const QString &path)
{
    const QFileInfo file(path);
    return {file.size(), file.lastModified().toMSecsSinceEpoch()};
}

std::optional<QString> ThumbnailProvider::thumbnail(const QString &path, const MediaInfo *info)
{
    const auto now = stamp(path);
    if (const auto at = m_known.constFind(path); at != m_known.cend()) {
        if (at->size == now.first && at->modifiedMs == now.second)
            return at->image;
        m_known.remove(path);
    }
    if (!info || !info->video || m_asked.contains(path))
        return std::nullopt;
    m_asked.insert(path, now);
    // The slot is the file: asking for the same file twice never makes two pictures.
    m_grabber->request(path, FrameRequest{path, pointOf(*info), kWidth, kHeight});
    return std::nullopt;
}

void ThumbnailProvider::onReady(const QString &slot, const FrameRequest &, const QString &image)
{
    const auto asked = m_asked.take(slot);
    m_known.insert(slot, Known{asked.first, asked.second, image});
    Q_EMIT thumbnailChanged(slot);
}

void ThumbnailProvider::onFailed(const QString &slot, const FrameRequest &, const QString &, bool fromTheFile)
{
    const auto asked = m_asked.take(slot);
    // Only FFmpeg's own verdict on the file is kept; without FFmpeg yet, or after a run that
    // took too long, the row keeps its icon and asks again when it is next painted. Nothing
    // is announced then: a repaint at once would ask at once, again and again.
    if (!fromTheFile)
        return;
    m_known.insert(slot, Known{asked.first, asked.second, std::nullopt});
    Q_EMIT thumbnailChanged(slot);
}
