#pragma once

#include <QString>

#include <optional>

struct ConvertSettings;
struct MediaInfo;

// Recipes that FFmpeg is bound to refuse, found before it starts: a container that cannot hold
// the chosen (or copied) codec, a size target that is not a size, a rate control the encoder
// does not have, an input without the stream the output needs. A refused recipe never reaches
// FFmpeg, whose failure would come later, less clearly, and for SVT-AV1 sometimes not at all
// (its process hangs when the muxer refuses the stream).
namespace recipecheck {

// Why the conversion cannot work, naming the container and codec; nothing when it can.
std::optional<QString> refusal(const ConvertSettings &settings, const MediaInfo &input);

// Whether refusal() can answer differently for two inputs that both hold video or audio: it
// reads the codec of a copied stream, the frame an AV1 encode starts from, and which kinds of
// stream there are. When it cannot, any such input gives the answer (anyMediaInput), and the
// input need not be probed to know it.
bool dependsOnInput(const ConvertSettings &settings);

// An input with a video and an audio stream of unknown codecs, size and length.
MediaInfo anyMediaInput();

} // namespace recipecheck
