/*
 * Decides which codecs a container accepts and which one it gets by default. Two pair tables hold
 * the raw compatibility facts, and the fits overloads put the container-wide rules for audio-only
 * formats and GIF in front of them. The codec lists are filtered through fits, so a change to a
 * table reaches them without further edits. The stream-name functions turn FFprobe's names into
 * the same enumerations, which lets a source stream be put to the same test.
 */
#include "models/format_rules.h"

#include "models/enum_attributes.h"

namespace quorvel {

namespace {
using C = ContainerFormat;

// Checked one by one against FFmpeg 5.1: each pair muxes and reads back as the same codec.
bool videoPairFits(C format, VideoCodec codec)
{
    // There is no default label, so compilers that check enum switches can point out a codec added
    // without a row here.
    switch (codec) {
    case VideoCodec::h264:
        return format == C::mp4 || format == C::mkv || format == C::avi || format == C::mov || format == C::ts
            || format == C::flv;
    case VideoCodec::h265:
        return format == C::mp4 || format == C::mkv || format == C::mov || format == C::ts;
    case VideoCodec::h266:
        return format == C::mp4 || format == C::mkv || format == C::ts;
    case VideoCodec::av1:
    case VideoCodec::vp9:
        return format == C::mp4 || format == C::mkv || format == C::webm;
    case VideoCodec::prores:
        return format == C::mkv || format == C::mov || format == C::avi;
    // The source codec is unknown at this point, so copy passes for any container that reaches the
    // table.
    case VideoCodec::copy:
        return true;
    }
    // Reached only by a value outside the enumeration, which then fits nothing.
    return false;
}

bool audioPairFits(C format, AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return format == C::mp4 || format == C::mkv || format == C::avi || format == C::mov || format == C::ts
            || format == C::flv || format == C::m4a;
    case AudioCodec::mp3:
        return format == C::mp4 || format == C::mkv || format == C::avi || format == C::mov || format == C::ts
            || format == C::flv || format == C::mp3 || format == C::wav;
    case AudioCodec::opus:
        return format == C::mp4 || format == C::mkv || format == C::webm || format == C::ts || format == C::ogg;
    case AudioCodec::flac:
        return format == C::mp4 || format == C::mkv || format == C::flac || format == C::ogg;
    // PCM samples: WAV is one of five containers that take them, and MP4 is not among them.
    case AudioCodec::wav:
        return format == C::mkv || format == C::avi || format == C::mov || format == C::flv || format == C::wav;
    case AudioCodec::ac3:
        return format == C::mp4 || format == C::mkv || format == C::avi || format == C::mov || format == C::ts
            || format == C::m4a;
    case AudioCodec::eac3:
        return format == C::mp4 || format == C::mkv || format == C::avi || format == C::mov || format == C::ts;
    case AudioCodec::vorbis:
        return format == C::mkv || format == C::webm || format == C::ogg;
    case AudioCodec::copy:
        return true;
    }
    return false;
}
} // namespace

bool takesVideo(ContainerFormat format)
{
    return isVideoFormat(format);
}

bool takesAudio(ContainerFormat format)
{
    return format != ContainerFormat::gif;
}

// Outside GIF, each default also passes fits for its container. GIF falls through to AAC although
// it holds no audio, so ask takesAudio before using the result.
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

// Audio-only containers get H.264 here too; the answer means something only where takesVideo is
// true.
VideoCodec defaultVideoCodec(ContainerFormat format)
{
    return format == ContainerFormat::webm ? VideoCodec::vp9 : VideoCodec::h264;
}

bool isLossless(AudioCodec codec)
{
    return codec == AudioCodec::flac || codec == AudioCodec::wav;
}

bool fits(ContainerFormat format, VideoCodec codec)
{
    if (!takesVideo(format))
        return false;
    // The pair table has no GIF entry, so without this branch GIF would refuse every real codec
    // and accept copy, the reverse of what is wanted.
    if (format == ContainerFormat::gif)
        return codec != VideoCodec::copy;
    return videoPairFits(format, codec);
}

// takesAudio comes first, so even copy is refused for GIF.
bool fits(ContainerFormat format, AudioCodec codec)
{
    return takesAudio(format) && audioPairFits(format, codec);
}

// WebM gives av1 and vp9, in that order. GIF gives all six real codecs, and a container without
// video gives an empty list.
QList<VideoCodec> videoCodecsFor(ContainerFormat format)
{
    QList<VideoCodec> codecs;
    for (const VideoCodec codec : enumValues<VideoCodec>()) {
        if (codec != VideoCodec::copy && fits(format, codec))
            codecs << codec;
    }
    return codecs;
}

// OGG gives opus, flac and vorbis; GIF gives an empty list.
QList<AudioCodec> audioCodecsFor(ContainerFormat format)
{
    QList<AudioCodec> codecs;
    for (const AudioCodec codec : enumValues<AudioCodec>()) {
        if (codec != AudioCodec::copy && fits(format, codec))
            codecs << codec;
    }
    return codecs;
}

// Names are compared exactly, including case. FFprobe's "hevc" and "vvc" are the enumeration's
// h265 and h266.
std::optional<VideoCodec> videoCodecFromStreamName(const QString &name)
{
    if (name == QLatin1String("h264"))
        return VideoCodec::h264;
    if (name == QLatin1String("hevc"))
        return VideoCodec::h265;
    if (name == QLatin1String("vvc"))
        return VideoCodec::h266;
    if (name == QLatin1String("av1"))
        return VideoCodec::av1;
    if (name == QLatin1String("vp9"))
        return VideoCodec::vp9;
    if (name == QLatin1String("prores"))
        return VideoCodec::prores;
    return std::nullopt;
}

std::optional<AudioCodec> audioCodecFromStreamName(const QString &name)
{
    if (name == QLatin1String("aac"))
        return AudioCodec::aac;
    if (name == QLatin1String("mp3"))
        return AudioCodec::mp3;
    if (name == QLatin1String("opus"))
        return AudioCodec::opus;
    if (name == QLatin1String("flac"))
        return AudioCodec::flac;
    // Only 16-bit little-endian PCM counts as wav; another PCM layout such as "pcm_s24le" yields
    // nothing.
    if (name == QLatin1String("pcm_s16le"))
        return AudioCodec::wav;
    if (name == QLatin1String("ac3"))
        return AudioCodec::ac3;
    if (name == QLatin1String("eac3"))
        return AudioCodec::eac3;
    if (name == QLatin1String("vorbis"))
        return AudioCodec::vorbis;
    return std::nullopt;
}

} // namespace quorvel
