#include "base/support/enum_traits.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/recipe_check.h"
#include "models/convert_settings.h"
#include "models/convert_task.h"
#include "models/media_info.h"
#include "services/convert_presets.h"
#include "synthetic_media.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace {
// Inputs of every shape that holds video or audio, with codecs that fit some containers and
// not others, and a frame too small for some encoders.
QList<MediaInfo> variedInputs()
{
    return {syntheticMedia(true, true, 320, 240, QStringLiteral("h264"), QStringLiteral("aac")),
            syntheticMedia(true, false, 1920, 1080, QStringLiteral("hevc")),
            syntheticMedia(false, true, 0, 0, {}, QStringLiteral("mp3")),
            syntheticMedia(true, true, 32, 32, QStringLiteral("vp9"), QStringLiteral("opus")),
            syntheticMedia(true, true, 640, 480, QStringLiteral("prores"), QStringLiteral("pcm_s16le")),
            syntheticMedia(false, true, 0, 0, {}, QStringLiteral("flac")),
            syntheticMedia(true, false, 48, 200, QStringLiteral("av1")),
            syntheticMedia(true, true, 720, 576, QStringLiteral("mpeg2video"), QStringLiteral("ac3"))};
}

// Recipes across containers, codecs, copying, rate control and output sizes, plus the presets.
QList<ConvertSettings> variedRecipes()
{
    QList<ConvertSettings> recipes;
    for (const ConvertPreset preset : enumValues<ConvertPreset>())
        recipes << toSettings(preset);
    QList<std::optional<VideoSettings>> videos{std::nullopt};
    for (const VideoCodec codec : enumValues<VideoCodec>()) {
        const VideoSettings plain = VideoSettings::standard().copyWith({.codec = codec});
        videos << plain << plain.copyWith({.resolution = Resolution{32, 32}})
               << plain.copyWith({.qualityMode = QualityMode::targetSize, .targetSizeMb = 5.0})
               << plain.copyWith({.qualityMode = QualityMode::bitrate, .bitrate = 1'000'000});
    }
    VideoSettings copied = VideoSettings::standard();
    copied.copyStream = true;
    videos << copied;
    for (const ContainerFormat format : enumValues<ContainerFormat>()) {
        for (const auto &video : videos) {
            for (const AudioCodec codec : enumValues<AudioCodec>()) {
                ConvertSettings settings;
                settings.outputFormat = format;
                settings.videoSettings = video;
                settings.audioSettings = AudioSettings{}.copyWith({.codec = codec});
                recipes << settings;
                settings.audioSettings.copyStream = true;
                recipes << settings;
            }
        }
    }
    return recipes;
}
} // namespace

// `quorvel convert --print-commands` probes an input only when the recipe reads it. These
// check that a recipe said not to read it really gets the same verdict and the same command
// for every input, so skipping the probe never changes what is printed.
class TestInputDependence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recipesThatSkipTheProbeJudgeEveryInputAlike()
    {
        const QList<MediaInfo> inputs = variedInputs();
        int skipped = 0;
        int probed = 0;
        for (const ConvertSettings &settings : variedRecipes()) {
            if (recipecheck::dependsOnInput(settings)) {
                ++probed;
                continue;
            }
            ++skipped;
            const auto expected = recipecheck::refusal(settings, recipecheck::anyMediaInput());
            for (const MediaInfo &info : inputs) {
                const auto actual = recipecheck::refusal(settings, info);
                QVERIFY2(actual == expected,
                         qPrintable(QString::fromStdString(settings.toJson().dump()) + QStringLiteral("\n  on ")
                                    + info.toString() + QStringLiteral("\n  refused: ") + actual.value_or("no")
                                    + QStringLiteral("\n  expected: ") + expected.value_or("no")));
            }
        }
        // Both kinds occur, or the check above proves nothing.
        QVERIFY(skipped > 100);
        QVERIFY(probed > 100);
    }

    void commandsThatSkipTheProbeDoNotDependOnTheLength()
    {
        int skipped = 0;
        for (const ConvertSettings &settings : variedRecipes()) {
            if (FFmpegWrapper::argumentsReadDuration(settings))
                continue;
            ++skipped;
            MediaInfo shortClip = syntheticMedia(true, true);
            shortClip.duration = std::chrono::seconds{2};
            MediaInfo longFilm = syntheticMedia(true, true);
            longFilm.duration = std::chrono::hours{3};
            const ConvertTask first(QStringLiteral("/in/a.mov"), QStringLiteral("/out/a.mp4"), settings, shortClip);
            const ConvertTask second(QStringLiteral("/in/a.mov"), QStringLiteral("/out/a.mp4"), settings, longFilm);
            QCOMPARE(FFmpegWrapper::standaloneArguments(first), FFmpegWrapper::standaloneArguments(second));
        }
        QVERIFY(skipped > 100);
    }
};

QTEST_GUILESS_MAIN(TestInputDependence)
#include "tst_input_dependence.moc"
