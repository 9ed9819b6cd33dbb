/*
 * Derives changed copies of the conversion settings and turns them, with the nested audio and
 * video settings, into JSON.
 */
#include "models/convert_settings.h"

#include "base/support/json_util.h"

ConvertSettings ConvertSettings::copyWith(const Changes &changes) const
{
    // Built from defaults rather than from *this, which is what drops the times and metadata.
    ConvertSettings copy;
    copy.outputFormat = changes.outputFormat.value_or(outputFormat);
    // An absent change keeps the current video settings, so they cannot be removed through here.
    copy.videoSettings = changes.videoSettings ? changes.videoSettings : videoSettings;
    copy.audioSettings = changes.audioSettings.value_or(audioSettings);
    return copy;
}

nlohmann::ordered_json ConvertSettings::toJson() const
{
    const auto millis = [](const std::optional<std::chrono::microseconds> &time) -> nlohmann::ordered_json {
        if (!time)
            return nullptr;
        // The cast truncates towards zero: 1999 µs becomes 1 ms.
        return std::chrono::duration_cast<std::chrono::milliseconds>(*time).count();
    };
    nlohmann::ordered_json json;
    json["output_format"] = ::toJson(enumName(outputFormat));
    json["video_settings"] = jsonOrNull(videoSettings);
    json["audio_settings"] = audioSettings.toJson();
    json["subtitle_settings"] = nullptr;
    json["start_time_ms"] = millis(startTime);
    json["end_time_ms"] = millis(endTime);
    // An empty map is written as {}, an absent one as null.
    if (metadata) {
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        for (auto it = metadata->cbegin(); it != metadata->cend(); ++it)
            map[it.key().toStdString()] = it.value().toStdString();
        json["metadata"] = map;
    } else {
        json["metadata"] = nullptr;
    }
    return json;
}
