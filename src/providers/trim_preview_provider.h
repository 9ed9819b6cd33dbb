#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class EditProvider;
class FrameGrabber;
struct FrameRequest;
class QTimer;

// The frames at the trim's start and end, for the trim tab: taken once the times have rested
// for a moment (a drag of the range asks for none of the times it passes), kept in the cache
// folder, and dropped (their FFmpeg killed) as soon as the file or the times move on. A frame
// that cannot be made leaves a placeholder, never an error.
class TrimPreviewProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrimPreviewProvider)

public:
    static constexpr std::chrono::milliseconds kRestDelay{250};
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    enum class State { none, loading, ready, failed };
    struct Preview
    {
        State state = State::none;
        std::chrono::microseconds time{0};
        QString image; // when ready
    };

    explicit TrimPreviewProvider(EditProvider &edit, QObject *parent = nullptr);

    const Preview &start() const { return m_start; }
    const Preview &end() const { return m_end; }
    FrameGrabber &grabber() { return *m_grabber; } // for tests

Q_SIGNALS:
    void changed();

private:
    void follow();
    void requestNow();
    void onReady(const QString &slot, const FrameRequest &request, const QString &image);
    void onFailed(const QString &slot, const FrameRequest &request, const QString &reason);
    // The time a frame can be taken at: the end of the file is past its last frame.
    std::chrono::microseconds shownTime(std::chrono::microseconds time) const;

    EditProvider &m_edit;
    FrameGrabber *m_grabber;
    QTimer *m_rest;
    std::optional<QString> m_file;
    Preview m_start;
    Preview m_end;
    bool m_followingPicture = false; // the file is read and has a picture
    // Asked for when the times next rest; a grab already asked for is left to finish.
    bool m_startDue = false;
    bool m_endDue = false;
};
