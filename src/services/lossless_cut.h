#pragma once

#include <chrono>
#include <optional>

struct KeyframesNear;
struct MediaInfo;

// Where a cut without re-encoding really lands. FFmpeg copies from the keyframe at or before
// the start asked for, so the cut begins there and runs to the end asked for: 3 to 7 s on a
// file with a keyframe every 2 s gives 2 to 7 s, five seconds, not four.
struct LosslessCut
{
    std::chrono::microseconds requestedStart{0};
    std::chrono::microseconds start{0}; // the keyframe
    std::chrono::microseconds length{0};
    // The keyframe after the start asked for, where the start could move so that nothing
    // before it is kept; absent near the end.
    std::optional<std::chrono::microseconds> nextKeyframe;
    // False for a file without a picture: it is cut where asked, and nothing about keyframes
    // applies to it.
    bool hasKeyframes = false;

    // Starts, to the millisecond the times are given in, before where it was asked to.
    bool startsEarly() const { return std::chrono::ceil<std::chrono::milliseconds>(start) < requestedStart; }

    // From the keyframes near the start; a file without a picture cuts where it is asked to
    // (every sound frame starts afresh), and the end is the file's end at the latest.
    static LosslessCut of(const MediaInfo &input, const std::optional<KeyframesNear> &keyframes,
                          std::chrono::microseconds start, std::chrono::microseconds end);
};
