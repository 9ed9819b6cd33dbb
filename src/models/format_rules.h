#pragma once

#include "models/enums.h"

#include <QList>
#include <QString>

#include <optional>

// Which streams and codecs a container takes. The convert page, the command-line tool and the
// conversion itself ask these questions; the answers live here once.
namespace quorvel {

// Whether the container holds a video stream at all (MP3, M4A, FLAC, WAV and OGG do not).
bool takesVideo(ContainerFormat format);
// Whether the container holds an audio stream (an animated GIF does not).
bool takesAudio(ContainerFormat format);

// The codec a container is filled with when the user picked the container but not the codec.
AudioCodec defaultAudioCodec(ContainerFormat format);
VideoCodec defaultVideoCodec(ContainerFormat format);

// Whether the codec is written without a bitrate (FLAC, WAV).
bool isLossless(AudioCodec codec);

// Whether the container can hold a stream of the codec in a file that players read back.
// Pairs that FFmpeg refuses are out, and so are pairs it writes without complaint into a file
// that reads back as something else (H.265 in AVI, AV1 in MPEG-TS as a data stream, Vorbis in
// MP4). VideoCodec::copy and AudioCodec::copy depend on the source and are always "fits" here.
// A GIF is always encoded as GIF, whatever the video codec.
bool fits(ContainerFormat format, VideoCodec codec);
bool fits(ContainerFormat format, AudioCodec codec);

// The codecs that fit the container, in the order of the enumeration (copy left out).
QList<VideoCodec> videoCodecsFor(ContainerFormat format);
QList<AudioCodec> audioCodecsFor(ContainerFormat format);

// The codec of a stream as FFprobe names it ("h264", "hevc", "pcm_s16le"…), for judging a
// copied stream; nothing for codecs this program does not offer.
std::optional<VideoCodec> videoCodecFromStreamName(const QString &name);
std::optional<AudioCodec> audioCodecFromStreamName(const QString &name);

} // namespace quorvel
