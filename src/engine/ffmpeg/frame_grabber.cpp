#include "engine/ffmpeg/frame_grabber.h"

#include "base/platform/tool_argument.h"
#include "base/support/fire_and_forget.h"
#include "engine/process/platform_paths.h"
#include "engine/process/program_identity.h"
#include "engine/process/short_runs.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {
// One frame of a local file takes a fraction of a second; a stalled share is given up on.
constexpr std::chrono::seconds kGrabLimit{30};

QString grabSeconds(std::chrono::microseconds time)
{
    return QString::number(double(std::max(time, std::chrono::microseconds{0}).count()) / 1e6, 'f', 3);
}
} // namespace

FrameGrabber::FrameGrabber(QObject *parent)
    : QObject(parent)
    , m_runs(new ShortRuns(this))
{
}

FrameGrabber::~FrameGrabber() = default;

QStringList FrameGrabber::arguments(const FrameRequest &request, const QString &output)
{
    // Seeking before the input jumps to the keyframe and decodes on from there: a fraction
    // of a second even deep into a film. "V" skips cover art; the picture is fitted into the
    // box in proportion, an even number of pixels each way.
    const QString fit = QStringLiteral("scale=w=%1:h=%2:force_original_aspect_ratio=decrease:force_divisible_by=2")
                            .arg(request.width)
                            .arg(request.height);
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
            QStringLiteral("-v"),           QStringLiteral("error"),
            QStringLiteral("-ss"),          grabSeconds(request.time),
            QStringLiteral("-i"),           toolPathArgument(request.path),
            QStringLiteral("-map"),         QStringLiteral("0:V:0"),
            QStringLiteral("-frames:v"),    QStringLiteral("1"),
            QStringLiteral("-vf"),          fit,
            QStringLiteral("-f"),           QStringLiteral("image2"),
            QStringLiteral("-update"),      QStringLiteral("1"),
            QStringLiteral("-c:v"),         QStringLiteral("mjpeg"),
            QStringLiteral("-q:v"),         QStringLiteral("4"),
            QStringLiteral("-y"),           output};
}

void FrameGrabber::setConcurrency(int count)
{
    m_concurrency = std::max(1, count);
    pump();
}

void FrameGrabber::request(const QString &slot, const FrameRequest &request)
{
    cancel(slot);
    m_turns.insert(slot, ++m_nextTurn);
    m_waiting.insert(slot, request);
    m_queue.append(slot);
    pump();
}

void FrameGrabber::cancel(const QString &slot)
{
    // Moving the slot's turn on drops its answer wherever the grab is; a running FFmpeg is
    // killed, a waiting request forgotten.
    if (!m_turns.contains(slot))
        return;
    m_turns.remove(slot);
    if (m_waiting.remove(slot))
        m_queue.removeOne(slot);
    m_runs->cancel(slot);
}

void FrameGrabber::cancelAll()
{
    m_turns.clear();
    m_waiting.clear();
    m_queue.clear();
    m_runs->cancelAll();
}

void FrameGrabber::pump()
{
    while (m_running < m_concurrency && !m_queue.isEmpty()) {
        const QString slot = m_queue.takeFirst();
        const FrameRequest request = m_waiting.take(slot);
        ++m_running;
        fireAndForget(grab(slot, request, m_turns.value(slot)), "FrameGrabber");
    }
}

QCoro::Task<std::optional<QString>> FrameGrabber::program()
{
    if (m_ffmpeg)
        co_return m_ffmpeg;
    co_return co_await PlatformPaths::getFFmpegPath();
}

QCoro::Task<> FrameGrabber::grab(QString slot, FrameRequest request, quint64 turn)
{
    QPointer guard(this);
    std::optional<QString> failure;
    bool fromTheFile = false;
    QString image;
    // From the event loop, always: a frame in the cache must not be answered inside the call
    // that asked for it.
    co_await QCoro::sleepFor(std::chrono::milliseconds{0});
    if (!guard)
        co_return;
    // (No co_await inside a conditional expression: GCC 12 miscompiles it.)
    std::optional<QString> ffmpeg;
    if (current(slot, turn)) {
        auto found = program();
        ffmpeg = co_await std::move(found);
    }
    if (!guard)
        co_return;
    QString folder;
    if (current(slot, turn)) {
        try {
            const QString cache = co_await PlatformPaths::getCacheDirectory();
            folder = QDir(cache).filePath(QStringLiteral("frames"));
        } catch (const std::exception &) {
            failure = QStringLiteral("No cache folder");
        }
    }
    if (!guard)
        co_return;
    if (current(slot, turn) && !failure) {
        const QFileInfo file(request.path);
        if (!ffmpeg)
            failure = QStringLiteral("FFmpeg not found");
        else if (!file.isFile())
            failure = QStringLiteral("File not found: ") + request.path;
        else {
            const QByteArray identity = QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6x%7")
                                            .arg(file.absoluteFilePath())
                                            .arg(file.size())
                                            .arg(file.lastModified().toMSecsSinceEpoch())
                                            .arg(programIdentity(*ffmpeg))
                                            .arg(request.time.count())
                                            .arg(request.width)
                                            .arg(request.height)
                                            .toUtf8();
            image = QDir(folder).filePath(
                QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex())
                + QStringLiteral(".jpg"));
        }
    }
    if (current(slot, turn) && !failure && QFileInfo(image).isFile()) {
        // A kept frame in use again is kept longest: the cache is pruned oldest first.
        QFile kept(image);
        if (kept.open(QIODevice::ReadWrite))
            kept.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    } else if (current(slot, turn) && !failure) {
        QDir().mkpath(folder);
        // Written beside its final name under a name of its own run (both ends of a trim may
        // ask for the same frame at once, and another instance of the program may too) and
        // renamed when whole: a frame killed half-way never leaves a broken picture.
        const QString part = image + QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(turn);
        ++m_runsStarted;
        const ShortRuns::Outcome outcome = co_await m_runs->run(*ffmpeg, arguments(request, part), slot, kGrabLimit);
        if (!guard)
            co_return;
        if (outcome.cancelled) {
            QFile::remove(part);
        } else if (!outcome.succeeded() || QFileInfo(part).size() == 0) {
            QFile::remove(part);
            failure = outcome.errorText.isEmpty() ? QStringLiteral("FFmpeg made no picture") : outcome.errorText;
            fromTheFile = outcome.finished; // it ran to its end and said no
        } else {
            QFile::remove(image);
            if (!QFile::rename(part, image)) {
                QFile::remove(part);
                failure = QStringLiteral("Cannot keep the picture: ") + image;
            } else if (++m_written % 200 == 1) {
                prune(folder);
            }
        }
    }
    --m_running;
    if (current(slot, turn)) {
        m_turns.remove(slot);
        if (failure)
            Q_EMIT frameFailed(slot, request, *failure, fromTheFile);
        else
            Q_EMIT frameReady(slot, request, image);
    }
    if (guard)
        pump();
}

void FrameGrabber::prune(const QString &folder)
{
    // Oldest frames go first once there are many; the newest half stays.
    const QFileInfoList kept = QDir(folder, QStringLiteral("*.jpg"), QDir::Time, QDir::Files).entryInfoList();
    if (kept.size() < kKeptFrames)
        return;
    for (qsizetype i = kKeptFrames / 2; i < kept.size(); ++i)
        QFile::remove(kept.at(i).filePath());
}
