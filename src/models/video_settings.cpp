/*
 * Builds, alters and describes the encoding choices for a video stream and the output frame size.
 * The presets start from the defaults declared in the header, and copyWith() lays the given
 * changes over a copy, so an existing record is left as it was. In copy mode toString() and
 * encoderName() disregard the codec and hardware choice, while toJson() still writes them.
 */
#include "models/video_settings.h"

#include "base/support/json_util.h"
#include "models/enum_attributes.h"

#include <QHashFunctions>

Resolution Resolution::fromPreset(ResolutionPreset preset)
{
    return {quorvel::width(preset), quorvel::height(preset)};
}

QString Resolution::toString() const
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

nlohmann::ordered_json Resolution::toJson() const
{
    // Each inner pair begins with a text, which is what makes the JSON library build an object
    // from these braces and not an array of arrays.
    return {{"width", width}, {"height", height}};
}

std::size_t qHash(const Resolution &resolution, std::size_t seed) noexcept
{
    return qHashMulti(seed, resolution.width, resolution.height);
}

VideoSettings VideoSettings::standard()
{
    return {};
}

VideoSettings VideoSettings::highQuality()
{
    VideoSettings settings;
    settings.codec = VideoCodec::h265;
    // A lower CRF means better quality and larger files; the default is 23.
    settings.crf = 18;
    settings.preset = EncodingPreset::slow;
    settings.twoPass = true;
    return settings;
}

VideoSettings VideoSettings::copyWith(const Changes &changes) const
{
    // Copying the whole record first carries over what Changes has no field for: frame rate,
    // two-pass, fast start, stream copy, rotation and flip.
    VideoSettings copy = *this;
    copy.codec = changes.codec.value_or(codec);
    copy.qualityMode = changes.qualityMode.value_or(qualityMode);
    copy.crf = changes.crf.value_or(crf);
    // Assigned only when given, since an unconditional assignment would erase the record's value
    // with an empty one.
    if (changes.bitrate)
        copy.bitrate = changes.bitrate;
    if (changes.targetSizeMb)
        copy.targetSizeMb = changes.targetSizeMb;
    if (changes.resolution)
        copy.resolution = changes.resolution;
    copy.preset = changes.preset.value_or(preset);
    copy.hwAccel = changes.hwAccel.value_or(hwAccel);
    return copy;
}

QString VideoSettings::encoderName() const
{
    // Copying can be asked for by the flag or by the codec value. Either one wins over the
    // hardware choice.
    return copyStream || codec == VideoCodec::copy ? QStringLiteral("copy") : getHwEncoder(codec, hwAccel);
}

QString VideoSettings::toString() const
{
    if (copyStream)
        return QStringLiteral("VideoSettings(copy)");
    return QStringLiteral("VideoSettings(codec: %1, crf: %2, preset: %3, hwAccel: %4)")
        .arg(displayName(codec))
        .arg(crf)
        .arg(label(preset), displayName(hwAccel));
}

nlohmann::ordered_json VideoSettings::toJson() const
{
    nlohmann::ordered_json json;
    json["codec"] = ::toJson(enumName(codec));
    json["quality_mode"] = ::toJson(enumName(qualityMode));
    json["crf"] = crf;
    json["bitrate"] = jsonOrNull(bitrate);
    json["target_size_mb"] = jsonOrNull(targetSizeMb);
    json["resolution"] = jsonOrNull(resolution);
    json["frame_rate"] = jsonOrNull(frameRate);
    json["preset"] = ::toJson(enumName(preset));
    json["hw_accel"] = ::toJson(enumName(hwAccel));
    json["two_pass"] = twoPass;
    json["fast_start"] = fastStart;
    json["copy_stream"] = copyStream;
    json["rotate"] = ::toJson(enumName(rotate));
    json["flip"] = ::toJson(enumName(flip));
    return json;
}
