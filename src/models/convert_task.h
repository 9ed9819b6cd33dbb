#pragma once

#include "base/support/iso_time.h"
#include "models/convert_settings.h"
#include "models/media_info.h"

#include <QStringList>

#include <chrono>
#include <optional>

// One conversion job. A mutable entity shared by reference between the services and the
// state objects; its operations change it in place and notify nobody (the caller announces
// the change).
class ConvertTask final
{
public:
    ConvertTask(QString inputPath, QString outputPath, ConvertSettings settings, MediaInfo mediaInfo);

    const QString id; // a random version 4 UUID
    const QString inputPath;
    // The name asked for until the run starts; then the name actually claimed for it, which
    // differs when another file took the first one meanwhile.
    QString outputPath;
    const ConvertSettings settings;
    const MediaInfo mediaInfo;
    const LocalTime createdAt;

    TaskStatus status = TaskStatus::pending;
    double progress = 0.0; // 0.0 … 1.0
    std::optional<std::chrono::microseconds> eta;
    std::optional<QString> errorMessage;
    std::optional<LocalTime> startedAt;
    std::optional<LocalTime> completedAt;
    // Whether the run created the output file itself (and may remove it again).
    bool outputReserved = false;
    // What the running conversion is doing when it takes more than one FFmpeg run ("분석 중
    // (1/2)"); empty otherwise.
    QString stage;
    // What the user should know about a finished conversion that its status does not say: the
    // size reached against a target, a fallback from the hardware encoder.
    QStringList notes;

    void start();
    // Waiting in the queue for its turn.
    void enqueue();
    // Back into the queue after a failure or a cancel: no progress, no error.
    void requeue();
    void updateProgress(double fraction, std::optional<std::chrono::microseconds> remaining);
    void complete();
    void fail(const QString &message);
    void cancel();
    void pause();
    void resume();

    int progressPercent() const;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};

// One progress event parsed from FFmpeg's output. Immutable.
struct ConvertProgress
{
    double progress = 0.0; // as parsed; the task clamps it
    std::optional<double> speed; // times real time
    std::optional<std::chrono::microseconds> currentTime;
    std::chrono::microseconds totalDuration{0};
    TaskStatus state = TaskStatus::running;

    // (total − current) / speed; absent without a positive speed or a current time. Negative
    // once the output has run past the input's duration.
    std::optional<std::chrono::microseconds> eta() const;
};
