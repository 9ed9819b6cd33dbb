/*
 * Derives changed copies of the audio settings and renders them as display text and JSON.
 */
#include "models/audio_settings.h"

#include "base/support/json_util.h"
#include "models/enum_attributes.h"

#include <cmath>

AudioSettings AudioSettings::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over the fields that Changes cannot name, such as
    // normalize and streamIndex.
    AudioSettings copy = *this;
    copy.codec = changes.codec.value_or(codec);
    copy.bitrate = changes.bitrate.value_or(bitrate);
    // An absent change means "keep", so a set channel count cannot be cleared through here.
    if (changes.channels)
        copy.channels = changes.channels;
    return copy;
}

QString AudioSettings::bitrateString() const
{
    if (bitrate == 0)
        return QStringLiteral("Lossless");
    // std::llround rounds halves away from zero: 1500 bit/s shows as 2 kbps.
    return QStringLiteral("%1 kbps").arg(std::llround(static_cast<double>(bitrate) / 1000.0));
}

QString AudioSettings::toString() const
{
    if (copyStream)
        return QStringLiteral("AudioSettings(copy)");
    return QStringLiteral("AudioSettings(codec: %1, bitrate: %2)").arg(displayName(codec), bitrateString());
}

nlohmann::ordered_json AudioSettings::toJson() const
{
    // The ordered type keeps the keys in insertion order, and absent values are written as null
    // rather than left out.
    nlohmann::ordered_json json;
    json["codec"] = ::toJson(enumName(codec));
    json["bitrate"] = bitrate;
    json["sample_rate"] = jsonOrNull(sampleRate);
    json["channels"] = jsonOrNull(channels);
    json["normalize"] = normalize;
    json["target_lufs"] = jsonOrNull(targetLufs);
    json["copy_stream"] = copyStream;
    json["remove_audio"] = removeAudio;
    json["stream_index"] = jsonOrNull(streamIndex);
    return json;
}
