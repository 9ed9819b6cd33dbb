#pragma once

#include <QtGlobal>

#include <optional>

struct ConvertSettings;
struct MediaInfo;

// What a size target asks of the video encoder. A first encode runs by CRF under a ceiling at
// the rate that fills the target, so a grainy clip ends just under it while a simple one stays
// as small as CRF makes it; a two-pass encode aims at that rate as an average.
struct SizeTarget
{
    qint64 targetBytes = 0;
    double seconds = 0.0;
    double audioBitrate = 0.0; // bit/s
    qint64 videoRate = 0; // bit/s that fill the target
    qint64 bufferSize = 0; // bits, for the one-pass ceiling
    bool reachable = true; // false when even the floor rate overshoots the target

    // (reached − target) ÷ target.
    double deviation(qint64 reachedBytes) const;
    // The video rate for another attempt after one that wrote `reachedBytes` at `usedRate`:
    // the video's share scaled by what it missed, within the encoder's limits.
    qint64 correctedRate(qint64 usedRate, qint64 reachedBytes) const;
    // Whether a one-pass encode at `videoRate` was held back by the ceiling (the clip wanted
    // more than the target allows), rather than CRF finishing below it.
    bool wasCapped(qint64 reachedBytes) const;
};

// Whether the settings aim at a size of their own: target-size settings with a target and no
// bitrate, for an encoded video stream. Their arguments then depend on the input's duration.
bool usesSizeCap(const ConvertSettings &settings);

// Only when usesSizeCap, and only when the input's duration is known. Megabytes are 10^6 bytes, as mail servers count
// them.
std::optional<SizeTarget> sizeTarget(const ConvertSettings &settings, const MediaInfo &input);
