#pragma once

#include "engine/ffmpeg/size_target.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <optional>

class ConvertTask;
struct ConvertSettings;
struct MediaInfo;

// GIFs of clips up to this long get a palette of their own (it holds every frame).
inline constexpr std::chrono::seconds kGifPaletteLimit{30};

// How one attempt at a conversion encodes its video.
struct EncodeAttempt
{
    bool twoPass = false;
    // A size target aimed at this average rate; without it, a first attempt runs by CRF under
    // the ceiling that fills the target.
    std::optional<qint64> sizeRate;
    // Where this attempt writes; empty for the task's output.
    QString outputPath;
    // A command kept to be run later: no progress report, and an output that exists by then is
    // refused rather than overwritten (nothing has claimed it).
    bool standalone = false;
};

// The FFmpeg runs of one attempt: the analysis pass first when there are two; the last one
// writes the output.
struct EncodePlan
{
    QList<QStringList> passes;
    std::optional<SizeTarget> sizeTarget;
    qint64 sizeRate = 0; // the ceiling or the average a size target was given
    bool twoPass = false;
};

// Whether the settings' video encoder can run in two passes with this recipe: a bitrate or a
// size to aim at, and an encoder that keeps statistics between passes.
bool canRunTwoPass(const ConvertSettings &settings, const MediaInfo &input);

// The first attempt: two passes when the settings ask for them and the encoder has them.
EncodeAttempt firstAttempt(const ConvertSettings &settings, const MediaInfo &input);

// The argument lists of an attempt at `task` with `settings` (the task's own, or a fallback's);
// the pass statistics go to files starting with `passLogPrefix`.
EncodePlan planEncode(const ConvertTask &task, const ConvertSettings &settings, const EncodeAttempt &attempt,
                      const QString &passLogPrefix);
