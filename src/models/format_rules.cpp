#include "models/format_rules.h"

#include "models/enum_attributes.h"

namespace quorvel {

bool takesVideo(ContainerFormat format)
{
    return isVideoFormat(format);
}

bool takesAudio(ContainerFormat format)
{
    return format != ContainerFormat::gif;
}

AudioCodec defaultAudioCodec(ContainerFormat format)
{
    switch (format) {
    case ContainerFormat::mp3:
        return AudioCodec::mp3;
    case ContainerFormat::flac:
        return AudioCodec::flac;
    case ContainerFormat::wav:
        return AudioCodec::wav;
    case ContainerFormat::ogg:
        return AudioCodec::vorbis;
    case ContainerFormat::webm:
        return AudioCodec::opus;
    default:
        return AudioCodec::aac;
    }
}

VideoCodec defaultVideoCodec(ContainerFormat format)
{
    return format == ContainerFormat::webm ? VideoCodec::vp9 : VideoCodec::h264;
}

bool isLossless(AudioCodec codec)
{
    return codec == AudioCodec::flac || codec == AudioCodec::wav;
}

} // namespace quorvel
