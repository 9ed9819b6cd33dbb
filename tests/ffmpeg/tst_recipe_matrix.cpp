/*
 * Builds two tables of recipes from the enum values and sends each row through a real conversion
 * in runRecipe. initTestCase makes and probes one clip that the rows share as input, and it must
 * succeed before a row can run. runRecipe then sorts the outcome by the task's state: a refusal is
 * judged by its reason, a finished output by probing it again. Two counters gather the outcomes
 * across both tables, and cleanupTestCase checks them at the end.
 */
#include "convert_run_recorder.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ConvertSettings)

// Every recipe the settings can express, run with the installed FFmpeg on a one-second 64x64
// clip: it either gives an output that FFprobe reads back with the expected streams, or it is
// refused before FFmpeg starts, with a reason that names what does not fit. No third outcome:
// no failure inside FFmpeg, no hang, no output passed off as done.
class TestRecipeMatrix : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;
    // Probed once and handed to each task, so the rows do not probe the input again.
    MediaInfo m_clipInfo;
    FFmpegWrapper m_ffmpeg;
    ProcessManager m_probeRunner;
    // Holds on to m_probeRunner, which therefore has to be declared above it: members are
    // initialised in declaration order and destroyed in reverse.
    FFprobeWrapper m_ffprobe{m_probeRunner};
    int m_converted = 0;
    int m_refused = 0;

    // Serves as both row name and output file name, so it includes the settings that vary between
    // the rows of a table. A recipe without video settings shows "-" for both codec and quality
    // mode.
    static QString tag(const ConvertSettings &settings)
    {
        const auto &video = settings.videoSettings;
        return QStringLiteral("%1 %2 %3 %4")
            .arg(enumName(settings.outputFormat), video ? enumName(video->codec) : QStringLiteral("-"),
                 video ? enumName(video->qualityMode) : QStringLiteral("-"), enumName(settings.audioSettings.codec));
    }

    static void addRow(const ConvertSettings &settings) { QTest::newRow(qPrintable(tag(settings))) << settings; }

private Q_SLOTS:
    void initTestCase()
    {
        MediaFixtures media(m_dir.path());
        m_clip = media.tiny();
        m_clipInfo = waitForTask(m_ffprobe.probe(m_clip));
        // Both streams are needed: runRecipe expects video and audio in the output wherever the
        // container takes them. A failure here makes QTest skip the rows.
        QVERIFY(m_clipInfo.video && m_clipInfo.hasAudio());
        waitForTask(m_ffmpeg.initialize());
    }

    // Video codec × container × quality mode, with the audio the container is filled with.
    void videoRecipes_data()
    {
        QTest::addColumn<ConvertSettings>("settings");
        // Looping over the enum values means a new container, codec or mode gets its rows without
        // an edit here.
        for (const ContainerFormat format : enumValues<ContainerFormat>()) {
            if (!quorvel::takesVideo(format))
                continue;
            for (const VideoCodec codec : enumValues<VideoCodec>()) {
                for (const QualityMode mode : enumValues<QualityMode>()) {
                    ConvertSettings settings;
                    settings.outputFormat = format;
                    VideoSettings video = VideoSettings::standard().copyWith({.codec = codec, .qualityMode = mode});
                    // Bitrate and target size are filled in just for the mode that uses them; the
                    // other modes keep what standard() gives.
                    if (mode == QualityMode::bitrate)
                        video.bitrate = 300'000;
                    if (mode == QualityMode::targetSize)
                        video.targetSizeMb = 1.0;
                    video.preset = EncodingPreset::ultrafast;
                    settings.videoSettings = video;
                    settings.audioSettings.codec = quorvel::defaultAudioCodec(format);
                    // A lossless codec has no bitrate to aim for, so the default is cleared to 0;
                    // audioRecipes_data applies the same rule.
                    if (quorvel::isLossless(settings.audioSettings.codec))
                        settings.audioSettings.bitrate = 0;
                    addRow(settings);
                }
            }
        }
    }

    void videoRecipes() { runRecipe(); }

    // Audio codec × container, with the video the container is filled with where it takes one.
    void audioRecipes_data()
    {
        QTest::addColumn<ConvertSettings>("settings");
        for (const ContainerFormat format : enumValues<ContainerFormat>()) {
            for (const AudioCodec codec : enumValues<AudioCodec>()) {
                ConvertSettings settings;
                settings.outputFormat = format;
                // For an audio-only container videoSettings stays at its default, so the row tests
                // the audio codec without video settings of its own.
                if (quorvel::takesVideo(format)) {
                    VideoSettings video = VideoSettings::standard().copyWith(
                        {.codec = quorvel::defaultVideoCodec(format)});
                    video.preset = EncodingPreset::ultrafast;
                    settings.videoSettings = video;
                }
                settings.audioSettings.codec = codec;
                settings.audioSettings.bitrate = quorvel::isLossless(codec) ? 0 : 128'000;
                addRow(settings);
            }
        }
    }

    void audioRecipes() { runRecipe(); }

    void cleanupTestCase()
    {
        qInfo("%d recipes converted, %d refused before FFmpeg started", m_converted, m_refused);
        // A matrix where everything converts, or everything is refused, would mean one branch of
        // runRecipe went untested. A run narrowed to a single row raises one counter at most, so
        // this check needs the wider set.
        QVERIFY(m_converted > 0 && m_refused > 0);
    }

private:
    // QFETCH reads the current row of whichever slot called this. A failed QVERIFY or QCOMPARE
    // returns from this function alone, so the calling slots must do nothing after it.
    void runRecipe()
    {
        QFETCH(ConvertSettings, settings);
        const QString output
            = QDir(m_dir.path())
                  .filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                            + primaryExtension(settings.outputFormat));
        // The task is shared with the run; its status, error, start time and output path are read
        // back from it once the run has ended.
        auto task = std::make_shared<ConvertTask>(m_clip, output, settings, m_clipInfo);
        auto run = m_ffmpeg.convert(task);
        ConvertRunRecorder recorder(*run);
        // The time limit turns a hang into a failed row instead of a stuck test.
        QVERIFY2(recorder.runToEnd(std::chrono::seconds{60}), "the conversion did not end");
        QCOMPARE(recorder.error(), QString());

        if (task->status == TaskStatus::failed) {
            const QString reason = task->errorMessage.value_or(QString());
            // Refusals and FFmpeg errors both end as failed; an unset startedAt is what tells a
            // refusal apart.
            QVERIFY2(!task->startedAt, qPrintable(QStringLiteral("failed inside FFmpeg: ") + reason));
            // The word "encoder" is accepted too, for reasons about an encoder's limits rather
            // than about the container or codec by name.
            const bool named = reason.contains(displayName(settings.outputFormat))
                || reason.contains(QLatin1String("encoder"))
                || (settings.videoSettings && reason.contains(displayName(settings.videoSettings->codec)));
            QVERIFY2(named, qPrintable(QStringLiteral("the reason names no container, codec or encoder: ") + reason));
            QVERIFY2(!QFileInfo::exists(task->outputPath), "a refused recipe leaves no file");
            ++m_refused;
            return;
        }
        QCOMPARE(task->status, TaskStatus::completed);
        const MediaInfo result = waitForTask(m_ffprobe.probe(task->outputPath));
        const bool wantVideo = quorvel::takesVideo(settings.outputFormat);
        const bool wantAudio = quorvel::takesAudio(settings.outputFormat);
        // Compared for equality, so a stream that should not be there fails the row just as a
        // missing one does.
        QVERIFY2(result.video.has_value() == wantVideo, qPrintable(result.toString()));
        QVERIFY2(result.hasAudio() == wantAudio, qPrintable(result.toString()));
        // A copied stream keeps the clip's codec, so there is no requested codec to compare.
        // front() is valid because the check above has already returned if audio was missing.
        if (wantAudio && settings.audioSettings.codec != AudioCodec::copy) {
            const auto codec = quorvel::audioCodecFromStreamName(result.audioStreams.front().codecName);
            QCOMPARE(codec, std::optional<AudioCodec>(settings.audioSettings.codec));
        }
        // GIF output is encoded as GIF whatever codec the recipe names. Reading videoSettings
        // relies on both data functions setting it for containers that take video.
        if (wantVideo && settings.outputFormat != ContainerFormat::gif
            && settings.videoSettings->codec != VideoCodec::copy) {
            const auto codec = quorvel::videoCodecFromStreamName(result.video->codecName);
            QCOMPARE(codec, std::optional<VideoCodec>(settings.videoSettings->codec));
        }
        ++m_converted;
    }
};

QTEST_GUILESS_MAIN(TestRecipeMatrix)
#include "tst_recipe_matrix.moc"
