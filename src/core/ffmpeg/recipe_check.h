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

} // namespace recipecheck
