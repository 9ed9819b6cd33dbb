#include "providers/thumbnail_provider.h"

#include "engine/ffmpeg/frame_grabber.h"
#include "models/media_info.h"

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

std::optional<QString> ThumbnailProvider::thumbnail(const QString &path, const MediaInfo *info)
{
    if (const auto at = m_images.constFind(path); at != m_images.cend())
        return *at;
    if (!info || !info->video || m_asked.contains(path) || m_failed.contains(path))
        return std::nullopt;
    m_asked.insert(path);
    // The slot is the file: asking for the same file twice never makes two pictures.
    m_grabber->request(path, FrameRequest{path, pointOf(*info), kWidth, kHeight});
    return std::nullopt;
}

void ThumbnailProvider::onReady(const QString &slot, const FrameRequest &, const QString &image)
{
    m_asked.remove(slot);
    m_images.insert(slot, image);
    Q_EMIT thumbnailChanged(slot);
}

void ThumbnailProvider::onFailed(const QString &slot, const FrameRequest &, const QString &)
{
    m_asked.remove(slot);
    m_failed.insert(slot);
    Q_EMIT thumbnailChanged(slot);
}
