/*
 * Computes where a lossless cut lands purely from values already read, without touching the file
 * itself.
 */
#include "services/lossless_cut.h"

#include "engine/ffmpeg/keyframe_reader.h"
#include "models/media_info.h"

#include <algorithm>

using std::chrono::microseconds;

LosslessCut LosslessCut::of(const MediaInfo &input, const std::optional<KeyframesNear> &keyframes, microseconds start,
                            microseconds end)
{
    LosslessCut cut;
    cut.requestedStart = start;
    cut.start = start;
    cut.hasKeyframes = input.video.has_value();
    if (input.video && keyframes) {
        // With no keyframe at or before the start, the cut begins at zero; it never begins later
        // than asked.
        cut.start = std::min(start, keyframes->atOrBefore.value_or(microseconds{0}));
        cut.nextKeyframe = keyframes->next;
    }
    // A duration of zero or less leaves the end unclamped; a 6 s input cut from 2 to 7 s gives 4
    // s.
    const microseconds last = input.duration > microseconds{0} ? std::min(end, input.duration) : end;
    cut.length = std::max(microseconds{0}, last - cut.start);
    return cut;
}
