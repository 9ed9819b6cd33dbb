/*
 * Builds input-list items and derives changed copies from them, with the probe result shared by
 * pointer.
 */
#include "models/file_item.h"

#include "base/platform/file_name.h"

// m_fileName is computed from m_path because path has already been moved from; this needs m_path
// to stay declared before m_fileName.
FileItem::FileItem(QString id, QString path, std::optional<MediaInfo> mediaInfo, bool isSelected, bool isLoading,
                   std::optional<QString> error)
    : m_id(std::move(id))
    , m_path(std::move(path))
    , m_fileName(fileNameOf(m_path))
    , m_mediaInfo(mediaInfo ? std::make_shared<const MediaInfo>(std::move(*mediaInfo)) : nullptr)
    , m_isSelected(isSelected)
    , m_isLoading(isLoading)
    , m_error(std::move(error))
{
}

QString FileItem::fileNameOf(const QString &path)
{
    return platform::fileNameOf(path);
}

bool FileItem::isVideo() const
{
    return m_mediaInfo && m_mediaInfo->video.has_value();
}

// False before a probe result exists, and also for a file with neither video nor audio.
bool FileItem::isAudioOnly() const
{
    return m_mediaInfo && !m_mediaInfo->video && !m_mediaInfo->audioStreams.isEmpty();
}

FileItem FileItem::copyWith(Changes changes) const
{
    FileItem copy = *this;
    // Only the copy's pointer is replaced, so the original keeps its own probe result.
    if (changes.mediaInfo)
        copy.m_mediaInfo = std::make_shared<const MediaInfo>(std::move(*changes.mediaInfo));
    if (changes.isSelected)
        copy.m_isSelected = *changes.isSelected;
    if (changes.isLoading)
        copy.m_isLoading = *changes.isLoading;
    copy.m_error = std::move(changes.error);
    return copy;
}
