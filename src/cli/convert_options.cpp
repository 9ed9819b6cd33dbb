/*
 * Declares the options a conversion takes and turns the parsed command line into one
 * ConvertOptions. Values go down in layers: the standard video settings or a preset first, then
 * the container with the codecs that suit it, then each detailed option, so a later layer
 * overwrites an earlier one and the blocks in readConvertOptions depend on their order. An
 * unusable value ends the reading with a message in `error` and no result. Option names are plain
 * strings repeated in both functions and have to stay equal.
 */
#include "cli/convert_options.h"

#include "cli/argument_readers.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"
#include "services/convert_presets.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// A non-empty value name is what makes Qt expect a value after the option. Qt takes the
// description before the value name, the reverse of the parameters here.
QCommandLineOption valued(const char *name, const char *valueName, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description),
                              QString::fromLatin1(valueName));
}

// With no value name Qt treats the option as a switch, so isSet() is all there is to read from it.
QCommandLineOption flag(const char *name, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description));
}

// What --hw takes here: none, or an accelerator this operating system can have.
QList<HardwareAccel> offeredAccelerators()
{
    // The same list feeds the help text and the check of --hw, so the help does not offer a name
    // that the reader then refuses.
    return QList<HardwareAccel>{HardwareAccel::none} + quorvel::platformAccelerators();
}

// Keeps the order of the given list. The help text is built from the enums this way, so it needs
// no separate list of names.
QString names(auto values)
{
    QStringList list;
    for (const auto value : values)
        list << enumName(value);
    return list.join(QLatin1Char(' '));
}

} // namespace

QList<QCommandLineOption> convertOptionList()
{
    // These texts are built on the first call and kept for the life of the program. valued() turns
    // the bytes into a QString, so the constData() pointers need to last only for that call.
    static const QByteArray presets = names(enumValues<ConvertPreset>()).toUtf8();
    static const QByteArray formats = ("output container: " + names(enumValues<ContainerFormat>())).toUtf8();
    static const QByteArray videoCodecs = names(enumValues<VideoCodec>()).toUtf8();
    static const QByteArray audioCodecs = names(enumValues<AudioCodec>()).toUtf8();
    static const QByteArray speeds = names(enumValues<EncodingPreset>()).toUtf8();
    static const QByteArray accels = names(offeredAccelerators()).toUtf8();
    return {
        valued("preset", "NAME", presets.constData()),
        valued("format", "NAME", formats.constData()),
        valued("video-codec", "NAME", videoCodecs.constData()),
        valued("crf", "N", "quality (0-51, lower is better)"),
        valued("video-bitrate", "BPS", "video bitrate in bit/s (k and M suffixes allowed)"),
        valued("target-size", "MB", "aim the output at this size in megabytes"),
        flag("two-pass", "encode a bitrate or size target in two passes"),
        valued("resolution", "WxH", "output frame size"),
        valued("speed-preset", "NAME", speeds.constData()),
        valued("hw", "NAME", accels.constData()),
        valued("audio-codec", "NAME", audioCodecs.constData()),
        valued("audio-bitrate", "BPS", "audio bitrate in bit/s (k suffix allowed)"),
        valued("channels", "N", "output audio channels (1-16)"),
        flag("video-copy", "copy the video stream as it is"),
        flag("audio-copy", "copy the audio stream as it is"),
        flag("no-video", "drop the video"),
        valued("output-dir", "DIR", "write outputs here instead of beside each input"),
        QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                           QStringLiteral("write the one input's result to FILE, which must not exist; its extension "
                                          "picks the format unless --format does"),
                           QStringLiteral("FILE")),
        flag("json", "print each task as JSON at the end (with --print-commands: JSON Lines)"),
        flag("print-commands", "print each file's FFmpeg command instead of converting"),
    };
}

std::optional<ConvertOptions> readConvertOptions(const QCommandLineParser &parser, const QStringList &files,
                                                 QString &error)
{
    ConvertOptions options;
    options.files = files;
    options.json = parser.isSet(QStringLiteral("json"));
    options.printCommands = parser.isSet(QStringLiteral("print-commands"));
    if (parser.isSet(QStringLiteral("output-dir")))
        options.outputDirectory = parser.value(QStringLiteral("output-dir"));
    if (parser.isSet(QStringLiteral("output"))) {
        // One output name cannot hold several results, so -o with two inputs is refused, and so is
        // -o with none.
        if (files.size() != 1) {
            error = QStringLiteral("-o/--output takes exactly one input file");
            return std::nullopt;
        }
        if (options.outputDirectory) {
            error = QStringLiteral("-o/--output and --output-dir cannot be used together");
            return std::nullopt;
        }
        // Made absolute at once, so the check below and the stored path mean the same place even
        // if the working folder changes later.
        const QString output = QFileInfo(parser.value(QStringLiteral("output"))).absoluteFilePath();
        if (QFileInfo::exists(output)) {
            error = QStringLiteral("the output already exists: ") + output;
            return std::nullopt;
        }
        options.outputPath = output;
    }

    const auto has = [&](const char *name) { return parser.isSet(QString::fromLatin1(name)); };
    const auto value = [&](const char *name) { return parser.value(QString::fromLatin1(name)); };
    // Gives back nullopt, which converts to the function's own result, so a failed check is a
    // single `return fail(...)`. Readers that are handed `error` report through it themselves and
    // are followed by a bare nullopt.
    const auto fail = [&](const QString &message) {
        error = message;
        return std::nullopt;
    };

    ConvertSettings recipe;
    recipe.videoSettings = VideoSettings::standard();
    bool noVideo = has("no-video");
    if (has("preset")) {
        const auto preset = cliargs::enumValue<ConvertPreset>(QStringLiteral("preset"), value("preset"), error);
        if (!preset)
            return std::nullopt;
        // The preset replaces the whole recipe, the standard video settings included. One without
        // video settings counts as --no-video, and no detailed option below can bring the video
        // back.
        recipe = toSettings(*preset);
        noVideo = noVideo || !recipe.videoSettings;
    }
    // A working copy exists even when the video will be dropped, so --crf and the other video
    // values are still checked; the end of the function decides whether the copy is used.
    VideoSettings video = recipe.videoSettings.value_or(VideoSettings::standard());
    AudioSettings audio = recipe.audioSettings;
    ContainerFormat format = recipe.outputFormat;

    std::optional<ContainerFormat> named;
    if (has("format")) {
        named = cliargs::enumValue<ContainerFormat>(QStringLiteral("format"), value("format"), error);
        if (!named)
            return std::nullopt;
    }
    // -o's extension names the container, as a file manager reads it; with --format the two
    // must agree, so the name never lies about what is inside.
    if (options.outputPath) {
        // suffix() is what follows the last dot: `Clip.MP4` gives `.mp4`, `a.b.mkv` gives `.mkv`,
        // and a name without a dot leaves a lone `.`.
        const QString suffix = QLatin1Char('.') + QFileInfo(*options.outputPath).suffix().toLower();
        std::optional<ContainerFormat> byName;
        for (ContainerFormat candidate : enumValues<ContainerFormat>()) {
            // The first container in enum order wins when two of them share an extension.
            if (!byName && quorvel::extensions(candidate).contains(suffix))
                byName = candidate;
        }
        // The extension is compared with the named container's own list, not with byName, so an
        // extension shared by two containers is accepted for either.
        if (named && (!byName || !quorvel::extensions(*named).contains(suffix)))
            return fail(QStringLiteral("-o/--output: the extension does not fit --format %1 (%2)")
                            .arg(enumName(*named), quorvel::extensions(*named).join(QLatin1Char(' '))));
        if (!named && !byName)
            return fail(QStringLiteral("-o/--output: no known container has the extension '%1'; name one with --format")
                            .arg(suffix));
        if (!named)
            named = byName;
    }
    // True for --format and for -o. With neither, the container and codecs of the preset or the
    // defaults stay. With a preset and a container, the container's usual codecs replace the
    // preset's, unless a codec option is given for that half.
    if (named) {
        format = *named;
        // A container named without codecs gets the codecs it is usually filled with.
        if (!has("audio-codec")) {
            audio.codec = quorvel::defaultAudioCodec(format);
            if (quorvel::isLossless(audio.codec))
                audio.bitrate = 0;
        }
        if (!has("video-codec"))
            video.codec = quorvel::defaultVideoCodec(format);
    }
    if (has("video-codec")) {
        const auto codec = cliargs::enumValue<VideoCodec>(QStringLiteral("video-codec"), value("video-codec"), error);
        if (!codec)
            return std::nullopt;
        video.codec = *codec;
    }
    if (has("crf")) {
        const auto crf = cliargs::integerIn(value("crf"), 0, 51);
        if (!crf)
            return fail(QStringLiteral("--crf: expected a number from 0 to 51"));
        video.crf = *crf;
    }
    if (has("video-bitrate")) {
        const auto bitrate = cliargs::bitrate(value("video-bitrate"));
        if (!bitrate)
            return fail(QStringLiteral("--video-bitrate: expected bits per second, such as 5000000 or 5M"));
        // The mode changes along with the number, so a recipe made for another mode switches to a
        // bitrate target.
        video.qualityMode = QualityMode::bitrate;
        video.bitrate = bitrate;
    }
    if (has("target-size")) {
        const auto megabytes = cliargs::decimalIn(value("target-size"), 0.001, 1e6);
        if (!megabytes)
            return fail(QStringLiteral("--target-size: expected a size in megabytes, more than 0 and at most 1000000"));
        // Read after --video-bitrate, so the size wins when both are given: `--video-bitrate 5M
        // --target-size 50` first stores 5000000 in bitrate mode, then switches to a 50 MB target
        // and clears the bitrate.
        video.qualityMode = QualityMode::targetSize;
        video.targetSizeMb = megabytes;
        video.bitrate.reset();
    }
    if (has("resolution")) {
        const auto size = cliargs::frameSize(value("resolution"));
        if (!size)
            return fail(QStringLiteral("--resolution: expected WIDTHxHEIGHT, such as 1280x720"));
        video.resolution = Resolution{size->first, size->second};
    }
    if (has("speed-preset")) {
        const auto preset = cliargs::enumValue<EncodingPreset>(QStringLiteral("speed-preset"), value("speed-preset"),
                                                               error);
        if (!preset)
            return std::nullopt;
        video.preset = *preset;
    }
    if (has("hw")) {
        // The extra list narrows the accepted names, so an accelerator that the enum knows but
        // this platform cannot have is refused here.
        const auto accel = cliargs::enumValue<HardwareAccel>(QStringLiteral("hw"), value("hw"), error,
                                                             offeredAccelerators());
        if (!accel)
            return std::nullopt;
        video.hwAccel = *accel;
    }
    if (has("video-copy"))
        video.copyStream = true;
    if (has("two-pass"))
        video.twoPass = true;
    if (has("audio-codec")) {
        const auto codec = cliargs::enumValue<AudioCodec>(QStringLiteral("audio-codec"), value("audio-codec"), error);
        if (!codec)
            return std::nullopt;
        audio.codec = *codec;
        // Has to come before the --audio-bitrate block, whose explicit number then replaces this
        // zero.
        if (quorvel::isLossless(audio.codec))
            audio.bitrate = 0;
    }
    if (has("audio-bitrate")) {
        const auto bitrate = cliargs::bitrate(value("audio-bitrate"));
        if (!bitrate)
            return fail(QStringLiteral("--audio-bitrate: expected bits per second, such as 128000 or 128k"));
        audio.bitrate = *bitrate;
    }
    if (has("channels")) {
        const auto channels = cliargs::integerIn(value("channels"), 1, 16);
        if (!channels)
            return fail(QStringLiteral("--channels: expected a number from 1 to 16"));
        audio.channels = channels;
    }
    if (has("audio-copy"))
        audio.copyStream = true;

    options.settings.outputFormat = format;
    options.settings.audioSettings = audio;
    // A container without video never gets a video stream, whatever else was asked.
    const bool dropVideo = noVideo || !quorvel::takesVideo(format);
    // Without video the settings hold no video part at all, so values such as --video-codec or
    // --video-copy have passed their checks but have no effect.
    options.settings.videoSettings = dropVideo ? std::nullopt : std::optional<VideoSettings>(video);
    return options;
}
