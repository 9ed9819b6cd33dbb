#include "providers/trim_preview_provider.h"

#include "engine/ffmpeg/frame_grabber.h"
#include "providers/edit_provider.h"

#include <QTimer>

namespace {
const QString kStart = QStringLiteral("trim start");
const QString kEnd = QStringLiteral("trim end");
// The last frame starts a little before the end; a frame asked for at the very end is none.
constexpr std::chrono::milliseconds kBeforeTheEnd{100};
} // namespace

TrimPreviewProvider::TrimPreviewProvider(EditProvider &edit, QObject *parent)
    : QObject(parent)
    , m_edit(edit)
    , m_grabber(new FrameGrabber(this))
    , m_rest(new QTimer(this))
{
    m_grabber->setConcurrency(2);
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestDelay);
    connect(m_rest, &QTimer::timeout, this, &TrimPreviewProvider::requestNow);
    connect(&m_edit, &EditProvider::changed, this, &TrimPreviewProvider::follow);
    connect(m_grabber, &FrameGrabber::frameReady, this, &TrimPreviewProvider::onReady);
    connect(m_grabber, &FrameGrabber::frameFailed, this, &TrimPreviewProvider::onFailed);
    follow();
}

std::chrono::microseconds TrimPreviewProvider::shownTime(std::chrono::microseconds time) const
{
    const auto info = m_file ? m_edit.mediaInfo(*m_file) : std::nullopt;
    if (info && info->duration > std::chrono::microseconds{0} && time > info->duration - kBeforeTheEnd)
        return std::max(std::chrono::microseconds{0}, info->duration - kBeforeTheEnd);
    return std::max(std::chrono::microseconds{0}, time);
}

void TrimPreviewProvider::follow()
{
    const std::optional<QString> file = m_edit.currentFile();
    const auto info = file ? m_edit.mediaInfo(*file) : std::nullopt;
    const bool fileChanged = file != m_file;
    m_file = file;
    const bool hasPicture = info && info->video;
    const auto startTime = m_edit.trimStart();
    const auto endTime = m_edit.trimEnd();
    if (!hasPicture) {
        // No file, no picture in it, or not read yet: nothing to show, nothing running.
        const bool had = m_start.state != State::none || m_end.state != State::none;
        m_grabber->cancelAll();
        m_rest->stop();
        m_start = m_end = Preview{};
        m_followingPicture = m_startDue = m_endDue = false;
        if (had)
            Q_EMIT changed();
        return;
    }
    // Only a new file, a picture just read, or an end that moved asks again: the edit state
    // changes for much else (a running edit's progress, a merge file read), and each such
    // change must neither restart the wait nor kill a grab under way.
    const bool pictureCame = !m_followingPicture;
    m_followingPicture = true;
    const bool startMoved = fileChanged || pictureCame || startTime != m_start.time;
    const bool endMoved = fileChanged || pictureCame || endTime != m_end.time;
    if (!startMoved && !endMoved)
        return;
    if (startMoved) {
        m_grabber->cancel(kStart);
        m_start = Preview{State::loading, startTime, {}};
        m_startDue = true;
    }
    if (endMoved) {
        m_grabber->cancel(kEnd);
        m_end = Preview{endTime > startTime ? State::loading : State::none, endTime, {}};
        m_endDue = m_end.state == State::loading;
    }
    m_rest->start();
    Q_EMIT changed();
}

void TrimPreviewProvider::requestNow()
{
    if (!m_file)
        return;
    if (m_startDue && m_start.state == State::loading)
        m_grabber->request(kStart, FrameRequest{*m_file, shownTime(m_start.time), kWidth, kHeight});
    if (m_endDue && m_end.state == State::loading)
        m_grabber->request(kEnd, FrameRequest{*m_file, shownTime(m_end.time), kWidth, kHeight});
    m_startDue = m_endDue = false;
}

void TrimPreviewProvider::onReady(const QString &slot, const FrameRequest &request, const QString &image)
{
    Preview &preview = slot == kStart ? m_start : m_end;
    if (!m_file || request.path != *m_file || preview.state != State::loading)
        return;
    preview.state = State::ready;
    preview.image = image;
    Q_EMIT changed();
}

void TrimPreviewProvider::onFailed(const QString &slot, const FrameRequest &request, const QString &)
{
    Preview &preview = slot == kStart ? m_start : m_end;
    if (!m_file || request.path != *m_file || preview.state != State::loading)
        return;
    preview.state = State::failed;
    Q_EMIT changed();
}
