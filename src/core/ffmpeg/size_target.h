#pragma once

#include <QtGlobal>

#include <optional>

struct ConvertSettings;
struct MediaInfo;

// A bitrate ceiling that makes a size target land: the video is still encoded by CRF, so a
// simple clip stays as small as CRF makes it, but never above this rate, so a long or
// complex one ends at or under the target.
struct SizeTargetCap
{
    qint64 maxRate = 0; // bit/s
    qint64 bufferSize = 0; // bits
    bool reachable = true; // false when even the floor rate overshoots the target
};

// Whether the settings aim at a size by a ceiling: target-size settings with a target and no
// bitrate of their own, for an encoded video stream.
bool usesSizeCap(const ConvertSettings &settings);

// Only when usesSizeCap, and only when the input's duration is known.
std::optional<SizeTargetCap> sizeTargetCap(const ConvertSettings &settings, const MediaInfo &input);
