#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ShortRuns;

// One picture of a file, fitted into a small box.
struct FrameRequest
{
    QString path;
    std::chrono::microseconds time{0};
    int width = 160;
    int height = 90;

    bool operator==(const FrameRequest &other) const = default;
};

// Takes single frames of files with FFmpeg, in the background, a few at a time, and keeps
// them as JPEG files in the cache folder under the file's path, size and modification time,
// the time and size asked for and FFmpeg's identity, so that a frame made once is never made
// again (by this run of the program or the next). Requests go by slot (a list row, the trim
// start): a new request in a slot replaces the one before, which is dropped if it waits and
// killed if it runs, and never answered. Answers come from the event loop.
class FrameGrabber final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameGrabber)

public:
    static constexpr int kDefaultConcurrency = 3;
    static constexpr qsizetype kKeptFrames = 4000;

    explicit FrameGrabber(QObject *parent = nullptr);
    ~FrameGrabber() override;

    void request(const QString &slot, const FrameRequest &request);
    void cancel(const QString &slot);
    void cancelAll();

    void setConcurrency(int count);
    // A given FFmpeg instead of the one found (tests, benchmarks).
    void setFFmpegPath(std::optional<QString> path) { m_ffmpeg = std::move(path); }
    // How many FFmpeg runs this grabber has started, and how many run now.
    int runsStarted() const { return m_runsStarted; }
    int runningCount() const { return m_running; }
    int waitingCount() const { return static_cast<int>(m_queue.size()); }

    static QStringList arguments(const FrameRequest &request, const QString &output);

Q_SIGNALS:
    void frameReady(const QString &slot, const FrameRequest &request, const QString &imagePath);
    // fromTheFile: FFmpeg itself could make no picture of it, which asking again will not
    // change while the file stays as it is; otherwise the cause lay elsewhere (no FFmpeg yet,
    // no cache folder, a run that took too long).
    void frameFailed(const QString &slot, const FrameRequest &request, const QString &reason, bool fromTheFile);

private:
    void pump();
    QCoro::Task<> grab(QString slot, FrameRequest request, quint64 turn);
    QCoro::Task<std::optional<QString>> program();
    bool current(const QString &slot, quint64 turn) const { return m_turns.value(slot) == turn; }
    void prune(const QString &folder);

    ShortRuns *m_runs;
    std::optional<QString> m_ffmpeg;
    QList<QString> m_queue; // slots, oldest first
    QHash<QString, FrameRequest> m_waiting;
    QHash<QString, quint64> m_turns;
    quint64 m_nextTurn = 0;
    int m_concurrency = kDefaultConcurrency;
    int m_running = 0;
    int m_runsStarted = 0;
    int m_written = 0;
};
