/*
 * Runs recipecheck::refusal over a table: each row pairs a recipe and a description of the input
 * with the exact sentence the user should read, or with an empty string when the recipe should
 * pass. The input comes from syntheticMedia rather than from a probed file, so the rows exercise
 * settings and stream data alone. refusals_data fills the table, and QTest then calls refusals
 * once per row.
 */
#include "engine/ffmpeg/recipe_check.h"
#include "models/convert_settings.h"
#include "models/media_info.h"
#include "synthetic_media.h"

#include <QTest>

#include <limits>

// QTest keeps table cells by meta-type, so both structs are declared for addColumn, the row
// streams and QFETCH to accept them.
Q_DECLARE_METATYPE(ConvertSettings)
Q_DECLARE_METATYPE(MediaInfo)

namespace {
// Fields not set here keep the ConvertSettings defaults. Passing std::nullopt for video gives a
// recipe with no video settings, as the row that copies AAC into MP3 does.
ConvertSettings recipe(ContainerFormat format, std::optional<VideoSettings> video, AudioSettings audio = {})
{
    ConvertSettings settings;
    settings.outputFormat = format;
    settings.videoSettings = std::move(video);
    settings.audioSettings = audio;
    return settings;
}
} // namespace

// Recipes refused before FFmpeg starts, with the reason the user reads. The real-FFmpeg matrix
// (tst_recipe_matrix) proves that what passes here converts.
class TestRecipeCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusals_data()
    {
        // Cells are streamed in the order the columns are added, and refusals fetches them by
        // these names, so columns, rows and QFETCH lines must change together.
        QTest::addColumn<ConvertSettings>("settings");
        QTest::addColumn<MediaInfo>("input");
        QTest::addColumn<QString>("reason"); // empty: accepted
        const VideoSettings h264 = VideoSettings::standard();
        const auto target = [](double megabytes) {
            return VideoSettings::standard().copyWith(
                {.qualityMode = QualityMode::targetSize, .targetSizeMb = megabytes});
        };

        QTest::newRow("plain mp4") << recipe(ContainerFormat::mp4, h264) << syntheticMedia() << "";
        QTest::newRow("H.264 in WebM") << recipe(ContainerFormat::webm, h264,
                                                 AudioSettings{}.copyWith({.codec = AudioCodec::opus}))
                                       << syntheticMedia() << "WebM cannot hold H.264 video; it takes AV1, VP9";
        QTest::newRow("Opus in MOV") << recipe(ContainerFormat::mov, h264,
                                               AudioSettings{}.copyWith({.codec = AudioCodec::opus}))
                                     << syntheticMedia()
                                     << "MOV cannot hold Opus audio; it takes AAC, MP3, WAV, AC3, E-AC3";
        // With codec copy the recipe names no real codec, so the one to check has to come from the
        // input's stream; the reason says so in brackets.
        QTest::newRow("copied H.264 into WebM")
            << recipe(ContainerFormat::webm, VideoSettings::standard().copyWith({.codec = VideoCodec::copy}),
                      AudioSettings{}.copyWith({.codec = AudioCodec::opus}))
            << syntheticMedia() << "WebM cannot hold H.264 video (copied from the input); it takes AV1, VP9";
        QTest::newRow("copied AAC into an MP3 file")
            << recipe(ContainerFormat::mp3, std::nullopt, AudioSettings{}.copyWith({.codec = AudioCodec::copy}))
            << syntheticMedia() << "MP3 cannot hold AAC audio (copied from the input); it takes MP3";
        QTest::newRow("infinite target size")
            << recipe(ContainerFormat::mp4, target(std::numeric_limits<double>::infinity())) << syntheticMedia()
            << "The target size must be a number of megabytes greater than 0";
        QTest::newRow("negative target size") << recipe(ContainerFormat::mp4, target(-3)) << syntheticMedia()
                                              << "The target size must be a number of megabytes greater than 0";
        // 1e300 is finite and above 0, so it must pass where infinity and -3 do not: a size is not
        // refused for being absurdly large.
        QTest::newRow("huge target size is fine")
            << recipe(ContainerFormat::mp4, target(1e300)) << syntheticMedia() << "";
        QTest::newRow("ProRes at a bitrate")
            << recipe(ContainerFormat::mov,
                      VideoSettings::standard().copyWith(
                          {.codec = VideoCodec::prores, .qualityMode = QualityMode::bitrate, .bitrate = 5'000'000}))
            << syntheticMedia()
            << "ProRes has no bitrate or size control; its profile fixes the rate. Choose the CRF quality mode";
        // The two flags ask for video and audio, the two numbers for width and height; 32×32 is
        // under the 64×64 minimum both ways.
        QTest::newRow("AV1 below 64 pixels")
            << recipe(ContainerFormat::mkv, VideoSettings::standard().copyWith({.codec = VideoCodec::av1}))
            << syntheticMedia(true, true, 32, 32)
            << "The AV1 encoder needs a frame of at least 64×64 pixels, not 32×32";
        QTest::newRow("MP3 from a silent video")
            << recipe(ContainerFormat::mp3, h264, AudioSettings{}.copyWith({.codec = AudioCodec::mp3}))
            << syntheticMedia(true, false) << "The input has no audio to put in MP3 output";
        QTest::newRow("GIF from audio") << recipe(ContainerFormat::gif, h264) << syntheticMedia(false, true)
                                        << "The input has no video to make a GIF of";
        QTest::newRow("GIF by copying") << recipe(ContainerFormat::gif,
                                                  VideoSettings::standard().copyWith({.codec = VideoCodec::copy}))
                                        << syntheticMedia()
                                        << "A GIF is always encoded as GIF; a video stream cannot be copied into it";
        QTest::newRow("video settings with an audio container are dropped, not refused")
            << recipe(ContainerFormat::flac, VideoSettings::standard().copyWith({.codec = VideoCodec::prores}),
                      AudioSettings{}.copyWith({.codec = AudioCodec::flac}))
            << syntheticMedia() << "";
    }

    void refusals()
    {
        QFETCH(ConvertSettings, settings);
        QFETCH(MediaInfo, input);
        QFETCH(QString, reason);
        // No refusal becomes a null QString, which compares equal to the empty text of accepted
        // rows. The whole sentence is compared, so rewording a message in the checker means
        // changing its rows here.
        QCOMPARE(recipecheck::refusal(settings, input).value_or(QString()), reason);
    }
};

QTEST_GUILESS_MAIN(TestRecipeCheck)
#include "tst_recipe_check.moc"
