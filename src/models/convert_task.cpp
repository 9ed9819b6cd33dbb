/*
 * Moves a conversion job through its states and keeps the fields that depend on the state in step:
 * progress, remaining time, error, stage and notes. Only pause and resume check the current
 * status; the other transitions apply from any state, so their order is up to the caller. Progress
 * events supply a remaining time through ConvertProgress::eta, in the form that updateProgress
 * stores.
 */
#include "models/convert_task.h"

#include "base/support/json_util.h"
#include "models/enum_attributes.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

ConvertTask::ConvertTask(QString inputPath_, QString outputPath_, ConvertSettings settings_, MediaInfo mediaInfo_)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , inputPath(std::move(inputPath_))
    , outputPath(std::move(outputPath_))
    , settings(std::move(settings_))
    , mediaInfo(std::move(mediaInfo_))
    , createdAt(localNow())
{
}

void ConvertTask::start()
{
    status = TaskStatus::running;
    startedAt = localNow();
    progress = 0.0;
    errorMessage.reset();
    stage.clear();
    notes.clear();
}

void ConvertTask::enqueue()
{
    status = TaskStatus::queued;
}

void ConvertTask::requeue()
{
    // The times of the earlier run stay, as the queue has always kept them.
    status = TaskStatus::queued;
    progress = 0.0;
    errorMessage.reset();
    stage.clear();
    notes.clear();
}

void ConvertTask::updateProgress(double fraction, std::optional<std::chrono::microseconds> remaining)
{
    // NaN is caught first because std::clamp would pass it through; 1.3 is stored as 1.0.
    progress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    eta = remaining;
}

void ConvertTask::complete()
{
    status = TaskStatus::completed;
    completedAt = localNow();
    // Set outright, since the last progress event may have stopped short of the end. Notes stay
    // because they describe the finished result.
    progress = 1.0;
    eta.reset();
    stage.clear();
}

void ConvertTask::fail(const QString &message)
{
    status = TaskStatus::failed;
    completedAt = localNow();
    // Progress is left where the run stopped.
    errorMessage = message;
    eta.reset();
    stage.clear();
}

void ConvertTask::cancel()
{
    status = TaskStatus::cancelled;
    completedAt = localNow();
    eta.reset();
    stage.clear();
}

void ConvertTask::pause()
{
    // Ignored in any other state, so a late pause cannot revive a finished task. This changes the
    // record only, not a process.
    if (status == TaskStatus::running)
        status = TaskStatus::paused;
}

void ConvertTask::resume()
{
    if (status == TaskStatus::paused)
        status = TaskStatus::running;
}

int ConvertTask::progressPercent() const
{
    // Rounds to nearest, so 0.996 shows as 100 before the task is complete.
    return static_cast<int>(std::lround(progress * 100.0));
}

QString ConvertTask::toString() const
{
    return QStringLiteral("ConvertTask(id: %1, status: %2, progress: %3%)")
        .arg(id, label(status))
        .arg(progressPercent());
}

nlohmann::ordered_json ConvertTask::toJson() const
{
    const auto time = [](const std::optional<LocalTime> &value) -> nlohmann::ordered_json {
        if (!value)
            return nullptr;
        return formatIso8601Local(*value).toStdString();
    };
    nlohmann::ordered_json json;
    json["id"] = ::toJson(id);
    json["input_path"] = ::toJson(inputPath);
    json["output_path"] = ::toJson(outputPath);
    json["settings"] = settings.toJson();
    json["media_info"] = mediaInfo.toJson();
    json["status"] = ::toJson(enumName(status));
    json["progress"] = progress;
    // Whole milliseconds, truncated: 1500 µs gives 1.
    json["eta_ms"] = eta ? nlohmann::ordered_json(eta->count() / 1000) : nlohmann::ordered_json(nullptr);
    json["error_message"] = jsonOrNull(errorMessage);
    json["created_at"] = time(createdAt);
    json["started_at"] = time(startedAt);
    json["completed_at"] = time(completedAt);
    // Only when there is something to say, so the usual record keeps its fixed form.
    if (!notes.isEmpty()) {
        auto list = nlohmann::ordered_json::array();
        for (const QString &note : notes)
            list.push_back(::toJson(note));
        json["notes"] = list;
    }
    return json;
}

std::optional<std::chrono::microseconds> ConvertProgress::eta() const
{
    // Written as !(x > 0) so that a NaN speed is rejected too.
    if (!speed || !(*speed > 0.0) || !currentTime)
        return std::nullopt;
    // With 60 s in total, 20 s done and speed 2, this is 40,000,000 / 2 = 20,000,000 µs.
    const double remaining = static_cast<double>((totalDuration - *currentTime).count()) / *speed;
    // A tiny speed can push the result beyond 64 bits; the bound lies just below 2^63 (about
    // 9.22e18), so llround stays in range.
    if (!std::isfinite(remaining) || std::fabs(remaining) > 9.0e18)
        return std::nullopt;
    return std::chrono::microseconds{std::llround(remaining)};
}
