#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

class FrameGrabber;
struct FrameRequest;
struct MediaInfo;

// The small pictures of the files in the lists (the convert page's files, the merge list):
// a frame a tenth of the way into each video, made in the background a few at a time and
// kept in the cache folder. A list shows its rows at once and the pictures as they come; a
// file without a picture (sound alone, or one FFmpeg cannot take a frame of) keeps its icon.
class ThumbnailProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThumbnailProvider)

public:
    static constexpr int kWidth = 112;
    static constexpr int kHeight = 84;

    explicit ThumbnailProvider(QObject *parent = nullptr);
    ~ThumbnailProvider() override;

    // The picture of a file as its row shows it; asks for it when it is a video whose
    // picture has not been asked for yet. Absent until it has been made, and for good for
    // files that have none (no picture stream, not read yet, or FFmpeg failed).
    std::optional<QString> thumbnail(const QString &path, const MediaInfo *info);
    // Where in the file the picture is taken: a tenth of the way in, past the black or the
    // title card most clips open with.
    static std::chrono::microseconds pointOf(const MediaInfo &info);

    int pendingCount() const { return static_cast<int>(m_asked.size()); }
    FrameGrabber &grabber() { return *m_grabber; }

Q_SIGNALS:
    // The picture of this file has been made (or failed: thumbnail() then stays absent).
    void thumbnailChanged(const QString &path);

private:
    void onReady(const QString &slot, const FrameRequest &request, const QString &image);
    void onFailed(const QString &slot, const FrameRequest &request, const QString &reason, bool fromTheFile);

    // What is known of a file as it was when its picture was asked for: a file changed since
    // (re-recorded, re-encoded under the same name) is asked for again.
    struct Known
    {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        std::optional<QString> image; // absent: failed
    };
    static std::pair<qint64, qint64> stamp(const QString &path);

    FrameGrabber *m_grabber;
    QHash<QString, Known> m_known;
    QHash<QString, std::pair<qint64, qint64>> m_asked; // path → its stamp when asked
};
