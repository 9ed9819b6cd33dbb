#pragma once

#include "models/enums.h"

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

} // namespace quorvel
