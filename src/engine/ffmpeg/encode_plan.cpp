/*
 * Turns a conversion task and its settings into FFmpeg argument lists, one per pass. firstAttempt
 * chooses between one pass and two; planEncode checks that choice again, works out any size target
 * and builds a separate command for each pass. Both go through canRunTwoPass, so a plan never
 * holds two passes that its settings rule out. The rate given to a size target is kept in the plan
 * as well as in the command.
 */
#include "engine/ffmpeg/encode_plan.h"

#include "base/support/debug_log.h"
#include "engine/ffmpeg/encoder_options.h"
#include "engine/ffmpeg/ffmpeg_command_builder.h"
#include "models/convert_task.h"
#include "models/format_rules.h"

#include <chrono>

namespace {

FFmpegCommandBuilder baseBuilder(const ConvertTask &task, const ConvertSettings &settings, const QString &output)
{
    FFmpegCommandBuilder builder;
    builder.setInput(task.inputPath).setOutput(output.isEmpty() ? task.outputPath : output);
    // The limit is inclusive: a clip of exactly 30 seconds still qualifies.
    builder.useGifPalette(task.mediaInfo.duration <= kGifPaletteLimit).applyConvertSettings(settings);
    return builder;
}
} // namespace

bool canRunTwoPass(const ConvertSettings &settings, const MediaInfo &input)
{
    // The first test also guards the dereference below.
    if (!settings.videoSettings || !quorvel::takesVideo(settings.outputFormat)
        || settings.outputFormat == ContainerFormat::gif)
        return false;
    const VideoSettings &video = *settings.videoSettings;
    if (!encoderoptions::hasTwoPass(encoderoptions::familyOf(video.encoderName())))
        return false;
    switch (video.qualityMode) {
    case QualityMode::crf:
        return false;
    case QualityMode::bitrate:
        return video.bitrate.has_value();
    case QualityMode::targetSize:
        // An explicit bitrate is enough here; otherwise a target must be computable from the
        // settings and the input.
        return video.bitrate.has_value() || sizeTarget(settings, input).has_value();
    }
    return false;
}

EncodeAttempt firstAttempt(const ConvertSettings &settings, const MediaInfo &input)
{
    EncodeAttempt attempt;
    attempt.twoPass = settings.videoSettings && settings.videoSettings->twoPass && canRunTwoPass(settings, input);
    return attempt;
}

EncodePlan planEncode(const ConvertTask &task, const ConvertSettings &settings, const EncodeAttempt &attempt,
                      const QString &passLogPrefix)
{
    EncodePlan plan;
    plan.sizeTarget = sizeTarget(settings, task.mediaInfo);
    // The attempt may come with other settings than those it was first chosen for, so its flag is
    // only a request; plan.twoPass is what decides from here on.
    plan.twoPass = attempt.twoPass && canRunTwoPass(settings, task.mediaInfo);

    const auto aim = [&](FFmpegCommandBuilder &builder) {
        if (!plan.sizeTarget)
            return;
        const VideoSettings &video = *settings.videoSettings;
        // Two passes and an explicit rate both aim at an average, and the attempt's rate wins over
        // the computed one: with sizeRate 900000 and a computed 1000000, the command gets 900000.
        // A single pass without a rate keeps its CRF and takes the computed rate as a ceiling.
        if (plan.twoPass || attempt.sizeRate) {
            plan.sizeRate = attempt.sizeRate.value_or(plan.sizeTarget->videoRate);
            builder.applySizeRate(video, plan.sizeRate);
        } else {
            plan.sizeRate = plan.sizeTarget->videoRate;
            builder.applySizeCap(video, plan.sizeRate, plan.sizeTarget->bufferSize);
        }
    };

    const auto finish = [&](FFmpegCommandBuilder &builder) -> FFmpegCommandBuilder & {
        return attempt.standalone ? builder.keepExistingOutput() : builder.enableProgress();
    };
    if (plan.twoPass) {
        // Both commands share the settings and the log prefix, because the second pass reads the
        // statistics that the first wrote under that prefix.
        for (int pass : {1, 2}) {
            FFmpegCommandBuilder builder = baseBuilder(task, settings, attempt.outputPath);
            aim(builder);
            builder.setPass(pass, passLogPrefix);
            plan.passes << finish(builder).build();
        }
    } else {
        FFmpegCommandBuilder builder = baseBuilder(task, settings, attempt.outputPath);
        aim(builder);
        plan.passes << finish(builder).build();
    }
    // Logged after the commands are built, since aim() fills in plan.sizeRate on the way.
    if (plan.sizeTarget)
        debugLog("EncodePlan",
                 QStringLiteral("size target %1 bytes: %2 at %3 bit/s%4")
                     .arg(plan.sizeTarget->targetBytes)
                     .arg(plan.twoPass
                              ? QStringLiteral("two passes")
                              : (attempt.sizeRate ? QStringLiteral("an average") : QStringLiteral("CRF capped")))
                     .arg(plan.sizeRate)
                     .arg(plan.sizeTarget->reachable ? QString()
                                                     : QStringLiteral(" (not reachable: the output will be larger)")));
    return plan;
}
