#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

class ShortRuns;

// The keyframes of a file's picture near one time, as a cut without re-encoding meets them:
// such a cut can only begin at a keyframe, the one at or before the time asked for.
struct KeyframesNear
{
    std::optional<std::chrono::microseconds> atOrBefore;
    // The first keyframe after the time; absent near the end of the file.
    std::optional<std::chrono::microseconds> next;
};

// Reads keyframe times with FFprobe over a small window around a time (its packet flags, so
// nothing is decoded), never over the whole file: a film's keyframe list takes seconds to
// read, a window of twenty seconds a few milliseconds. Times are measured from the file's
// start, as the cut's -ss is. One read per key: a new read under the same key, or cancel(),
// stops the one before, which then fails with "Cancelled".
class KeyframeReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyframeReader)

public:
    static constexpr std::chrono::seconds kWindow{10};

    explicit KeyframeReader(QObject *parent = nullptr);
    ~KeyframeReader() override;

    // Throws FFprobeException when FFprobe is missing or fails, or the read is cancelled.
    QCoro::Task<KeyframesNear> near(QString ffprobe, QString path, std::chrono::microseconds time, QString key);
    void cancel(const QString &key);

    // The arguments of one read of the first picture stream (no cover art) between two times
    // of the file's own clock.
    static QStringList arguments(const QString &path, std::chrono::microseconds from, std::chrono::microseconds to);
    // The keyframe times of FFprobe's "pts_time,flags" lines (sorted), and the file's start
    // time from its "start_time" line.
    struct Packets
    {
        std::vector<std::chrono::microseconds> keyframes;
        std::chrono::microseconds startTime{0};
    };
    static Packets parse(const QString &output);
    static KeyframesNear pick(const std::vector<std::chrono::microseconds> &keyframes, std::chrono::microseconds time);

private:
    QCoro::Task<Packets> read(QString ffprobe, QString path, std::chrono::microseconds from,
                              std::chrono::microseconds to, QString key);

    ShortRuns *m_runs;
};
