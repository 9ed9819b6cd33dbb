/*
 * Turns FFprobe's JSON report into a MediaInfo and renders that result as text or as JSON. Parsing
 * takes the container's own values first, then sorts the streams by type, then reads the chapters,
 * handing each element to the fromJson of its own type. Absent sections leave their part of the
 * result empty, while a stream or chapter that is not an object stops the parse with an exception.
 * The output methods only read the finished fields.
 */
#include "models/media_info.h"

#include "base/platform/file_name.h"
#include "base/support/json_read.h"
#include "base/support/json_util.h"

using namespace jsonread;

namespace {
// Only the integer 1 marks a cover picture; a missing disposition, a boolean or a text value
// counts as a normal stream.
bool isAttachedPicture(const Json &stream)
{
    const Json *disposition = jsonread::object(stream, "disposition");
    if (!disposition)
        return false;
    const Json *attached = find(*disposition, "attached_pic");
    return attached && attached->is_number_integer() && attached->get<qint64>() == 1;
}
} // namespace

MediaInfo MediaInfo::fromFFprobeJson(const Json &json, const QString &filePath)
{
    MediaInfo info;
    info.filePath = filePath;
    info.fileName = platform::fileNameOf(filePath);

    // Stands in for a missing "format" section, so the lookups below find no keys and need no null
    // checks. It is static because format may be bound to it by reference.
    static const Json kEmptyObject = Json::object();
    const Json *formatPtr = jsonread::object(json, "format");
    const Json &format = formatPtr ? *formatPtr : kEmptyObject;
    info.fileSize = integerFromText(format, "size");
    // The key is looked up first so that a report without a duration gives zero instead of passing
    // an absent number to the conversion.
    info.duration = find(format, "duration") ? secondsToMicros(decimalFromText(format, "duration"))
                                             : std::chrono::microseconds{0};
    info.bitrate = integerFromText(format, "bit_rate");
    info.formatName = text(format, "format_name").value_or(QString());
    info.formatLongName = text(format, "format_long_name").value_or(QString());
    info.probeScore = integer(format, "probe_score");
    if (const Json *tags = jsonread::object(format, "tags")) {
        for (auto it = tags->begin(); it != tags->end(); ++it)
            info.metadata.append({QString::fromStdString(it.key()), textForm(it.value())});
    }

    if (const Json *streams = jsonread::list(json, "streams")) {
        for (const Json &stream : *streams) {
            if (!stream.is_object())
                throw JsonTypeError("a stream must be an object");
            const Json *type = find(stream, "codec_type");
            // A missing or non-text type matches none of the branches, so the stream is skipped
            // without an error, as are data and attachment streams.
            const std::string codecType = type && type->is_string() ? type->get<std::string>() : std::string();
            if (codecType == "video") {
                // Cover art is a still picture stored as a video stream; it is not the video.
                if (!info.video && !isAttachedPicture(stream))
                    info.video = VideoStreamInfo::fromJson(stream);
            } else if (codecType == "audio") {
                info.audioStreams.append(AudioStreamInfo::fromJson(stream));
            } else if (codecType == "subtitle") {
                info.subtitleStreams.append(SubtitleStreamInfo::fromJson(stream));
            }
        }
    }

    if (const Json *chapters = jsonread::list(json, "chapters")) {
        for (const Json &chapter : *chapters) {
            if (!chapter.is_object())
                throw JsonTypeError("a chapter must be an object");
            info.chapters.append(ChapterInfo::fromJson(chapter));
        }
    }
    return info;
}

QString MediaInfo::durationString() const
{
    // Whole seconds only, the fraction is dropped: 3,725,900,000 microseconds become 3725 seconds,
    // then 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "01:02:05".
    const qint64 totalSeconds = duration.count() / 1'000'000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    // Below one hour the hours are left out, so 125 seconds read "02:05". From 100 hours on the
    // first part simply grows wider, since padding never cuts digits.
    if (hours == 0)
        return two(minutes) + QLatin1Char(':') + two(seconds);
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

QString MediaInfo::toString() const
{
    // One arg() call: a second pass would treat a "%1" in the file name as a placeholder.
    return QStringLiteral("MediaInfo(file: %1, duration: %2, video: %3, audio: %4 streams)")
        .arg(fileName, durationString(), video ? video->resolution() : QStringLiteral("none"),
             QString::number(audioStreams.size()));
}

nlohmann::ordered_json MediaInfo::toJson() const
{
    nlohmann::ordered_json json;
    json["file_path"] = ::toJson(filePath);
    json["file_name"] = ::toJson(fileName);
    json["file_size"] = fileSize;
    // Integer division drops the part below a millisecond: 1,500,900 microseconds are written as
    // 1500.
    json["duration_ms"] = duration.count() / 1000;
    json["bitrate"] = bitrate;
    json["format_name"] = ::toJson(formatName);
    json["format_long_name"] = ::toJson(formatLongName);
    json["video"] = jsonOrNull(video);
    // Started as an explicit array so that a file without audio gives [] and not null; the
    // subtitle list and the tag object are set up the same way.
    nlohmann::ordered_json audio = nlohmann::ordered_json::array();
    for (const auto &stream : audioStreams)
        audio.push_back(stream.toJson());
    json["audio_streams"] = audio;
    nlohmann::ordered_json subtitles = nlohmann::ordered_json::array();
    for (const auto &stream : subtitleStreams)
        subtitles.push_back(stream.toJson());
    json["subtitle_streams"] = subtitles;
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    // Assigning by key means that if a tag name occurs twice in the list, the later value replaces
    // the earlier one.
    for (const auto &[key, value] : metadata)
        tags[key.toStdString()] = value.toStdString();
    json["metadata"] = tags;
    json["probe_score"] = jsonOrNull(probeScore);
    return json;
}
