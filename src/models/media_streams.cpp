/*
 * Turns single elements of FFprobe's stream and chapter lists into typed records, and the stream
 * records back into JSON. A fromJson function starts from a record holding its defaults and fills
 * it through the readers in the unnamed namespace, which settle what a missing, odd or oversized
 * value becomes. The toJson functions write their own key names, such as "codec" and "bitrate",
 * while fromJson looks for "codec_name" and "bit_rate", so the output is not input for the same
 * functions. Nothing is shared between calls; each result depends on the given element alone.
 */
#include "models/media_streams.h"

#include "base/support/json_read.h"
#include "base/support/json_util.h"

#include <QStringList>

#include <climits>
#include <cmath>

using namespace jsonread;

namespace {

// Clamps instead of letting the cast wrap: with a 32-bit int, 3000000000 becomes 2147483647 and
// not a negative width or index.
int toInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// A disposition flag counts only when it is exactly the number 1.
bool dispositionFlag(const Json &stream, const char *flag)
{
    const Json *disposition = jsonread::object(stream, "disposition");
    if (!disposition)
        return false;
    const Json *value = find(*disposition, flag);
    // is_number() is false for a JSON true and for the text "1", so neither sets the flag, while 1
    // and 1.0 both do.
    return value && value->is_number() && value->get<double>() == 1.0;
}

std::optional<QString> tagText(const Json &stream, const char *tag)
{
    const Json *tags = jsonread::object(stream, "tags");
    // A stream without tags gives the same empty result as one whose tags lack this key, so
    // callers need no check of their own.
    return tags ? text(*tags, tag) : std::nullopt;
}

bool isHdrStream(const Json &stream)
{
    // Lowercasing makes the comparisons below ignore case. A missing key gives a null QString,
    // which equals none of the names.
    const auto lowered = [&](const char *key) {
        const Json *value = find(stream, key);
        return value ? textForm(*value).toLower() : QString();
    };
    const QString transfer = lowered("color_transfer");
    return transfer == QLatin1String("smpte2084") || transfer == QLatin1String("arib-std-b67")
        || lowered("color_primaries") == QLatin1String("bt2020");
}

// Side data is asked first and the "rotate" tag only when no side data entry carries a rotation.
// The first entry that has one decides; later entries are not looked at.
int rotationOf(const Json &stream)
{
    if (const Json *sideData = find(stream, "side_data_list"); sideData && sideData->is_array()) {
        for (const Json &entry : *sideData) {
            if (!entry.is_object() || !find(entry, "rotation"))
                continue;
            // Drops the fraction and then the sign, so -90 and 90 both read as 90.
            const double rotation = std::fabs(std::trunc(*number(entry, "rotation")));
            // Converting a double that does not fit into an int is undefined in C++, so the range
            // is tested before the cast.
            return rotation < INT_MAX ? static_cast<int>(rotation) : INT_MAX;
        }
    }
    if (const Json *tags = jsonread::object(stream, "tags")) {
        if (const Json *rotate = find(*tags, "rotate"))
            return toInt(parseInteger(textForm(*rotate)).value_or(0));
    }
    return 0;
}

// "1/1000" is a thousandth; a fraction part that does not parse is an error.
double parseTimeBase(const QString &timeBase)
{
    // Without a slash the text is read as a plain decimal and falls back to 1.0, which leaves the
    // chapter's numbers as seconds. Only a broken fraction throws.
    if (!timeBase.contains(QLatin1Char('/')))
        return parseDecimal(timeBase).value_or(1.0);
    const QStringList parts = timeBase.split(QLatin1Char('/'));
    const auto numerator = parseDecimal(parts.value(0));
    const auto denominator = parseDecimal(parts.value(1));
    if (!numerator || !denominator)
        throw JsonTypeError("invalid time_base: " + timeBase.toStdString());
    return *numerator / *denominator;
}

} // namespace

// Unlike parseTimeBase(), this never throws for a malformed fraction: "30000/1001" gives about
// 29.97, while a missing value or one that is neither number nor text gives 0.
double parseFrameRate(const Json *value)
{
    if (!value)
        return 0.0;
    if (value->is_number())
        return value->get<double>();
    if (!value->is_string())
        return 0.0;
    const QString rate = QString::fromStdString(value->get<std::string>());
    if (!rate.contains(QLatin1Char('/')))
        return parseDecimal(rate).value_or(0.0);
    const QStringList parts = rate.split(QLatin1Char('/'));
    const double numerator = parseDecimal(parts.value(0)).value_or(0.0);
    // A denominator that does not parse counts as 1, so "25/x" reads as 25; a numerator that does
    // not parse makes the rate 0.
    const double denominator = parseDecimal(parts.value(1)).value_or(1.0);
    // Catches "0/0" before the division. Written as a negated comparison, it also turns away NaN.
    if (!(denominator > 0.0))
        return 0.0;
    return numerator / denominator;
}

namespace {
std::optional<std::chrono::microseconds> streamDuration(const Json &json)
{
    if (!find(json, "duration"))
        return std::nullopt;
    // textForm() lets the duration be a JSON number or a text; both then take the same way through
    // parseDecimal().
    const auto seconds = parseDecimal(textForm(*find(json, "duration")));
    // Zero, negative and unreadable lengths count as unknown, so a duration that is present is
    // greater than zero seconds.
    if (!seconds || !(*seconds > 0.0))
        return std::nullopt;
    return secondsToMicros(*seconds);
}
} // namespace

VideoStreamInfo VideoStreamInfo::fromJson(const Json &json)
{
    VideoStreamInfo info;
    info.index = toInt(integer(json, "index").value_or(0));
    info.codecName = text(json, "codec_name").value_or(QString());
    info.codecLongName = text(json, "codec_long_name").value_or(QString());
    info.width = toInt(integer(json, "width").value_or(0));
    info.height = toInt(integer(json, "height").value_or(0));
    const Json *rate = find(json, "r_frame_rate");
    // The average rate is used only when "r_frame_rate" is absent. A present but unusable "0/0"
    // does not fall back to it; the rate is then 0.
    info.frameRate = parseFrameRate(rate ? rate : find(json, "avg_frame_rate"));
    // FFprobe writes the bit rate as a quoted text, while width and height are JSON numbers, hence
    // the different reader.
    info.bitrate = integerFromText(json, "bit_rate");
    info.duration = streamDuration(json);
    info.pixelFormat = text(json, "pix_fmt");
    info.colorSpace = text(json, "color_space");
    info.colorRange = text(json, "color_range");
    info.profile = text(json, "profile");
    info.level = integer(json, "level");
    info.isHdr = isHdrStream(json);
    info.rotation = rotationOf(json);
    return info;
}

QString VideoStreamInfo::resolution() const
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

nlohmann::ordered_json VideoStreamInfo::toJson() const
{
    nlohmann::ordered_json json;
    json["index"] = index;
    // The leading :: is needed: inside this member function a plain toJson would find the member,
    // which hides the free function that takes a text.
    json["codec"] = ::toJson(codecName);
    json["codec_long_name"] = ::toJson(codecLongName);
    json["width"] = width;
    json["height"] = height;
    json["frame_rate"] = frameRate;
    json["bitrate"] = bitrate;
    json["pixel_format"] = jsonOrNull(pixelFormat);
    json["color_space"] = jsonOrNull(colorSpace);
    json["color_range"] = jsonOrNull(colorRange);
    json["profile"] = jsonOrNull(profile);
    json["level"] = jsonOrNull(level);
    json["is_hdr"] = isHdr;
    json["rotation"] = rotation;
    return json;
}

AudioStreamInfo AudioStreamInfo::fromJson(const Json &json)
{
    AudioStreamInfo info;
    info.index = toInt(integer(json, "index").value_or(0));
    info.codecName = text(json, "codec_name").value_or(QString());
    info.codecLongName = text(json, "codec_long_name").value_or(QString());
    info.sampleRate = toInt(integerFromText(json, "sample_rate"));
    info.channels = toInt(integer(json, "channels").value_or(0));
    info.channelLayout = text(json, "channel_layout").value_or(QString());
    info.bitrate = integerFromText(json, "bit_rate");
    info.duration = streamDuration(json);
    // Stays optional, so a stream that gives no sample depth is kept apart from one that states 0;
    // the sample rate and channel count make no such difference.
    info.bitsPerSample = integer(json, "bits_per_sample");
    info.language = tagText(json, "language");
    info.title = tagText(json, "title");
    info.isDefault = dispositionFlag(json, "default");
    return info;
}

nlohmann::ordered_json AudioStreamInfo::toJson() const
{
    nlohmann::ordered_json json;
    json["index"] = index;
    json["codec"] = ::toJson(codecName);
    json["codec_long_name"] = ::toJson(codecLongName);
    json["sample_rate"] = sampleRate;
    json["channels"] = channels;
    json["channel_layout"] = ::toJson(channelLayout);
    json["bitrate"] = bitrate;
    json["bits_per_sample"] = jsonOrNull(bitsPerSample);
    json["language"] = jsonOrNull(language);
    json["title"] = jsonOrNull(title);
    json["is_default"] = isDefault;
    return json;
}

SubtitleStreamInfo SubtitleStreamInfo::fromJson(const Json &json)
{
    SubtitleStreamInfo info;
    info.index = toInt(integer(json, "index").value_or(0));
    info.codecName = text(json, "codec_name").value_or(QString());
    info.language = tagText(json, "language");
    info.title = tagText(json, "title");
    info.isDefault = dispositionFlag(json, "default");
    info.isForced = dispositionFlag(json, "forced");
    return info;
}

nlohmann::ordered_json SubtitleStreamInfo::toJson() const
{
    nlohmann::ordered_json json;
    json["index"] = index;
    json["codec"] = ::toJson(codecName);
    json["language"] = jsonOrNull(language);
    json["title"] = jsonOrNull(title);
    json["is_default"] = isDefault;
    json["is_forced"] = isForced;
    return json;
}

ChapterInfo ChapterInfo::fromJson(const Json &json)
{
    const Json *timeBaseValue = find(json, "time_base");
    // A chapter without a time base is read in billionths of a second. A malformed one throws
    // here, before any of the chapter is built.
    const double timeBase = parseTimeBase(timeBaseValue ? textForm(*timeBaseValue) : QStringLiteral("1/1000000000"));
    ChapterInfo chapter;
    chapter.id = integer(json, "id").value_or(0);
    // Start and end count in time base units: 5000 with "1/1000" is 5 seconds, stored as 5000000
    // microseconds. A missing bound becomes 0.
    chapter.start = secondsToMicros(number(json, "start").value_or(0.0) * timeBase);
    chapter.end = secondsToMicros(number(json, "end").value_or(0.0) * timeBase);
    const Json *tags = jsonread::object(json, "tags");
    chapter.title = tags ? text(*tags, "title") : std::nullopt;
    return chapter;
}
