#pragma once

#include "models/enums.h"

#include <QStringList>

// Each encoder takes its own speed and rate-control options: x264 and x265 a named preset,
// SVT-AV1 a number, libvpx a deadline and a cpu-used level, ProRes a profile and no rate
// control at all. These give the options per encoder family, so that every recipe the settings
// can express reaches FFmpeg in a form the encoder accepts.
namespace encoderoptions {

enum class Family { x264, x265, svtAv1, vpx, prores, hardware, copy, other };

Family familyOf(const QString &encoder);

// The largest rate FFmpeg's -maxrate and -bufsize take (a C int), and SVT-AV1's own ceiling.
constexpr qint64 kMaxRateOption = 2'147'483'647;
constexpr qint64 kSvtAv1MaxRate = 100'000'000;

// A VA-API encoder works on frames in GPU memory: it needs the render device, named before
// the inputs, and the frames uploaded to it at the end of the filter chain. Nothing for any
// other encoder.
QStringList deviceOptions(const QString &encoder);
QStringList uploadFilters(const QString &encoder);

// Options that go with the encoder whatever the recipe (ProRes: profile and pixel format).
QStringList fixed(Family family);
// The speed preset; nothing for hardware encoders and ProRes.
QStringList speed(Family family, EncodingPreset preset);
// Constant quality at `crf`; nothing for ProRes, whose quality the profile fixes.
QStringList constantQuality(Family family, int crf);
// An average bitrate with a ceiling of 1.5 × and a two-second buffer (bitrate mode).
QStringList averageBitrate(Family family, qint64 bitsPerSecond);
// A bitrate alone (target-size settings that carry their own bitrate).
QStringList plainBitrate(Family family, qint64 bitsPerSecond);
// Quality at `crf`, but never above `maxRate` (how a size target lands).
QStringList cappedQuality(Family family, int crf, qint64 maxRate, qint64 bufferSize);

// Whether this FFmpeg runs the family's encoder in two passes (its SVT-AV1 wrapper and the
// hardware encoders do not).
bool hasTwoPass(Family family);
// The options of pass 1 (analysis) or 2 (the encode), the statistics kept at `logPrefix`.
QStringList passOptions(Family family, int pass, const QString &logPrefix);

// SVT-AV1's numeric presets (13 fastest … 0 slowest) for the named ones.
int svtAv1Preset(EncodingPreset preset);

} // namespace encoderoptions
