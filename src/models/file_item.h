#pragma once

#include "models/media_info.h"

#include <QString>

#include <memory>
#include <optional>

// The fields copyWith may change; a field left out keeps its value, except `error`,
// which is always taken as given (so a copy without it carries no error).
struct FileItemChanges
{
    std::optional<MediaInfo> mediaInfo = std::nullopt;
    std::optional<bool> isSelected = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<QString> error = std::nullopt;
};

// One file of the convert page's input list. Immutable: a change is a new item made by
// copyWith, so a list handed to a screen never changes under it.
class FileItem final
{
public:
    using Changes = FileItemChanges;

    FileItem(QString id, QString path, std::optional<MediaInfo> mediaInfo = std::nullopt, bool isSelected = true,
             bool isLoading = false, std::optional<QString> error = std::nullopt);

    const QString &id() const { return m_id; }
    const QString &path() const { return m_path; }
    // The probe result; null until a probe has succeeded.
    const MediaInfo *mediaInfo() const { return m_mediaInfo.get(); }
    bool isSelected() const { return m_isSelected; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }

    // The last segment of the path, whichever separator it uses ("C:\a\b.mp4" and "/a/b.mp4"
    // both give "b.mp4").
    const QString &fileName() const { return m_fileName; }
    bool isVideo() const;
    bool isAudioOnly() const;

    FileItem copyWith(Changes changes = {}) const;

    static QString fileNameOf(const QString &path);

private:
    QString m_id;
    QString m_path;
    QString m_fileName; // derived once: the list view searches and sorts by it on every read
    // Shared between the copies copyWith makes: a probe result is large and never changes,
    // and the list view copies every item on each read.
    std::shared_ptr<const MediaInfo> m_mediaInfo;
    bool m_isSelected = true;
    bool m_isLoading = false;
    std::optional<QString> m_error;
};
