/*
 * Checks the exact argument lists that FFmpegCommandBuilder produces; FFmpeg itself is not started
 * and no media is read. The data tables pair settings with an expected command line, the test
 * slots push the settings through a builder chain, and the resulting list is joined with spaces
 * and compared as one string, so the order of options counts as much as their presence. Smaller
 * tests cover the builder's own behaviour: repeated calls, relative paths and the trace lines that
 * building writes to the debug log.
 */
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_command_builder.h"
#include "models/convert_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Test tables hold their cells as metatype values, so the settings struct has to be known to the
// metatype system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(ConvertSettings)

namespace {
// Already absolute, so it shows up unchanged in the expected strings. The file need not exist, as
// only text is built.
const QString kIn = QStringLiteral("/in/a.mov");

// The full chain the two large tables run through. It switches progress on, which is why their
// expected lines end with "-progress pipe:1 -stats_period 0.5" right before the output path.
QStringList standardArgs(const ConvertSettings &settings, const QString &output)
{
    return FFmpegCommandBuilder()
        .setInput(kIn)
        .setOutput(output)
        .applyConvertSettings(settings)
        .enableProgress()
        .build();
}

// Leaves outputFormat at its default; a row that depends on another container has to set it, since
// the extension of the output path does not. Without an audio argument, the default audio settings
// give "-c:a aac -b:a 128000".
ConvertSettings withVideo(const VideoSettings &video, const AudioSettings &audio = {})
{
    ConvertSettings settings;
    settings.videoSettings = video;
    settings.audioSettings = audio;
    return settings;
}
} // namespace

// Qt Test runs the private slots in turn and fills a slot's table from the slot of the same name
// with "_data" appended. Renaming one of a pair without the other breaks that link.
class TestCommandBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsArgumentLists_data()
    {
        QTest::addColumn<ConvertSettings>("settings");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");

        QTest::newRow("h264 crf 23 medium; aac 128000")
            << withVideo(VideoSettings::standard()) << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -crf 23 -preset medium -c:a aac -b:a 128000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // Bitrate mode derives two more numbers: the maximum rate is 1.5 times and the buffer
        // twice the bitrate, so 5000000 gives 7500000 and 10000000. The standard preset is still
        // set here, yet no -preset is expected for the hardware encoder.
        VideoSettings nvenc = VideoSettings::standard().copyWith({.codec = VideoCodec::h265,
                                                                  .qualityMode = QualityMode::bitrate,
                                                                  .bitrate = 5'000'000,
                                                                  .resolution = Resolution{1280, 720},
                                                                  .hwAccel = HardwareAccel::nvenc});
        QTest::newRow("h265 bitrate nvenc 720p; aac stereo")
            << withVideo(nvenc, AudioSettings{}.copyWith({.channels = 2})) << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -vf scale=1280:720 -c:v hevc_nvenc -b:v 5000000 -maxrate 7500000 "
               "-bufsize 10000000 -tag:v hvc1 -c:a aac -b:a 128000 -ac 2 -movflags +faststart -progress pipe:1 "
               "-stats_period 0.5 /out/a.mp4";

        // The resolution and the channel count are set on purpose: copying must win over both, so
        // neither a scale filter nor -ac may appear. The fast start flag is gone from the expected
        // line as well.
        VideoSettings videoCopy;
        videoCopy.copyStream = true;
        videoCopy.resolution = Resolution{640, 360};
        AudioSettings audioCopy;
        audioCopy.copyStream = true;
        audioCopy.channels = 1;
        QTest::newRow("both copied: nothing but the codec")
            << withVideo(videoCopy, audioCopy) << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v copy -c:a copy -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // videoSettings is never assigned here, and the expected line answers with -vn instead of
        // a video codec.
        ConvertSettings flac;
        flac.outputFormat = ContainerFormat::flac;
        flac.audioSettings = AudioSettings{}.copyWith({.codec = AudioCodec::flac, .bitrate = 0});
        QTest::newRow("no video; flac without bitrate")
            << flac << "/out/a.flac"
            << "-hide_banner -y -i /in/a.mov -vn -c:a flac -progress pipe:1 -stats_period 0.5 /out/a.flac";

        // Turning a size into a rate takes the length of the clip, which nothing in this chain
        // supplies. The builder is expected to leave out both -b:v and -crf, although the standard
        // settings carry a CRF of 23.
        QTest::newRow("target size without bitrate: no rate control")
            << withVideo(
                   VideoSettings::standard().copyWith({.qualityMode = QualityMode::targetSize, .targetSizeMb = 25.0}))
            << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -preset medium -c:a aac -b:a 128000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // Unlike bitrate mode, a size target passes the rate on without -maxrate and -bufsize:
        // 800000 appears once, as -b:v.
        QTest::newRow("target size with bitrate: bitrate alone")
            << withVideo(
                   VideoSettings::standard().copyWith({.qualityMode = QualityMode::targetSize, .bitrate = 800'000}))
            << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -b:v 800000 -preset medium -c:a aac -b:a 128000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // Choosing bitrate mode switches CRF off even when no bitrate follows, so the encoder's
        // own default rate control applies.
        QTest::newRow("bitrate mode without bitrate: nothing")
            << withVideo(VideoSettings::standard().copyWith({.qualityMode = QualityMode::bitrate})) << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -preset medium -c:a aac -b:a 128000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // 1.5 times 1000001 is 1500001.5, which must come out as 1500002; plain integer truncation
        // would give 1500001. The buffer is exactly twice the bitrate, 2000002.
        QTest::newRow("odd bitrate rounds the maximum rate up")
            << withVideo(
                   VideoSettings::standard().copyWith({.qualityMode = QualityMode::bitrate, .bitrate = 1'000'001}))
            << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -b:v 1000001 -maxrate 1500002 -bufsize 2000002 "
               "-preset medium -c:a aac -b:a 128000 -movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mp4";

        // The encoder falls back to libsvtav1, but the missing -preset follows the accelerator
        // that was asked for. The same codec without an accelerator gets "-preset 7" in the table
        // of encoder rules below.
        QTest::newRow("videotoolbox av1 falls back, still no preset")
            << withVideo(VideoSettings::standard().copyWith(
                   {.codec = VideoCodec::av1, .hwAccel = HardwareAccel::videotoolbox}))
            << "/out/a.mkv"
            << "-hide_banner -y -i /in/a.mov -c:v libsvtav1 -crf 23 -c:a aac -b:a 128000 "
               "-movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.mkv";

        // A copied stream takes no rate control, and FFmpeg refuses a scale filter with it.
        QTest::newRow("copy codec is copy mode, however chosen")
            << withVideo(
                   VideoSettings::standard().copyWith({.codec = VideoCodec::copy, .resolution = Resolution{854, 480}}))
            << "/out/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v copy -c:a aac -b:a 128000 -progress pipe:1 -stats_period 0.5 "
               "/out/a.mp4";

        // fastStart is false and the container is WebM, yet -movflags is expected. twoPass adds
        // nothing by itself either: the pass options come from setPass, which this chain does not
        // call.
        QTest::newRow("fast start regardless of container and flag")
            <<
            [] {
                // libvpx-vp9 treats a CRF as constant quality only when the bitrate is zero, hence
                // the "-b:v 0" after "-crf 31".
                VideoSettings v = VideoSettings::standard().copyWith({.codec = VideoCodec::vp9, .crf = 31});
                v.fastStart = false;
                v.twoPass = true;
                v.rotate = RotateAngle::cw90;
                ConvertSettings s = withVideo(v,
                                              AudioSettings{}.copyWith({.codec = AudioCodec::opus, .bitrate = 96'000}));
                s.outputFormat = ContainerFormat::webm;
                return s;
            }()
            << "/out/a.webm"
            << "-hide_banner -y -i /in/a.mov -c:v libvpx-vp9 -crf 31 -b:v 0 -deadline good -cpu-used 2 -row-mt 1 "
               "-c:a libopus -b:a 96000 -movflags +faststart -progress pipe:1 -stats_period 0.5 /out/a.webm";
    }

    // Each encoder gets the speed and rate options it accepts, and each container only the
    // streams it can hold. Every row here failed inside FFmpeg before.
    void encoderAndContainerRules_data()
    {
        QTest::addColumn<ConvertSettings>("settings");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        // Sets the container explicitly, because it decides in these rows whether video, audio or
        // the fast start flag survive.
        const auto with = [](ContainerFormat format, const VideoSettings &video, AudioSettings audio = {}) {
            ConvertSettings settings = withVideo(video, audio);
            settings.outputFormat = format;
            return settings;
        };
        // Carries a space at both ends, so the pieces around it need none. Being a QString, it
        // also makes the + in the rows a string concatenation.
        const QString tail = QStringLiteral(" -progress pipe:1 -stats_period 0.5 ");

        // SVT-AV1 takes numbers where x264 takes names, so the medium preset of the standard
        // settings becomes 7.
        QTest::newRow("AV1: numeric SVT preset")
            << with(ContainerFormat::mkv, VideoSettings::standard().copyWith({.codec = VideoCodec::av1, .crf = 30}))
            << "/o/a.mkv"
            << "-hide_banner -y -i /in/a.mov -c:v libsvtav1 -crf 30 -preset 7 -c:a aac -b:a 128000 -movflags +faststart"
                + tail + "/o/a.mkv";
        // The ceiling of 100000000 applies before the other values are derived: 400000000 drops to
        // it, 1.5 times that is cut back to it again, and the buffer is twice the capped rate,
        // 200000000.
        QTest::newRow("AV1: bitrate within SVT's ceiling")
            << with(ContainerFormat::mkv,
                    VideoSettings::standard().copyWith(
                        {.codec = VideoCodec::av1, .qualityMode = QualityMode::bitrate, .bitrate = 400'000'000}))
            << "/o/a.mkv"
            << "-hide_banner -y -i /in/a.mov -c:v libsvtav1 -b:v 100000000 -maxrate 100000000 -bufsize 200000000 "
               "-preset 7 -c:a aac -b:a 128000 -movflags +faststart"
                + tail + "/o/a.mkv";
        // libvpx has no named presets; speed is a deadline plus a cpu-used level. Ultrafast maps
        // to realtime and 8, where medium gives good and 2.
        QTest::newRow("VP9 ultrafast: realtime deadline")
            << with(ContainerFormat::webm,
                    VideoSettings::standard().copyWith({.codec = VideoCodec::vp9, .preset = EncodingPreset::ultrafast}),
                    AudioSettings{}.copyWith({.codec = AudioCodec::opus}))
            << "/o/a.webm"
            << "-hide_banner -y -i /in/a.mov -c:v libvpx-vp9 -crf 23 -b:v 0 -deadline realtime -cpu-used 8 -row-mt 1 "
               "-c:a libopus -b:a 128000 -movflags +faststart"
                + tail + "/o/a.webm";
        // The standard settings still hold a CRF and a preset; both must disappear for prores_ks,
        // which gets a profile and a 10-bit 4:2:2 pixel format in their place.
        QTest::newRow("ProRes: profile, no crf or preset")
            << with(ContainerFormat::mov, VideoSettings::standard().copyWith({.codec = VideoCodec::prores}))
            << "/o/a.mov"
            << "-hide_banner -y -i /in/a.mov -c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le -c:a aac -b:a 128000 "
               "-movflags +faststart"
                + tail + "/o/a.mov";
        // The limit is 2147483647, the largest 32-bit signed value. The derived 4500000000 and
        // 6000000000 exceed it too, so all three options end at the same number.
        QTest::newRow("bitrate beyond FFmpeg's int is capped")
            << withVideo(VideoSettings::standard().copyWith(
                   {.qualityMode = QualityMode::bitrate, .bitrate = 3'000'000'000LL}))
            << "/o/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -b:v 2147483647 -maxrate 2147483647 -bufsize 2147483647 "
               "-preset medium -c:a aac -b:a 128000 -movflags +faststart"
                + tail + "/o/a.mp4";
        // The container overrules the video settings: -vn replaces the whole H.264 part, and
        // -movflags goes with it.
        QTest::newRow("MP3 with video settings: the video is dropped")
            << with(ContainerFormat::mp3, VideoSettings::standard(),
                    AudioSettings{}.copyWith({.codec = AudioCodec::mp3, .bitrate = 192'000}))
            << "/o/a.mp3"
            << "-hide_banner -y -i /in/a.mov -vn -c:a libmp3lame -b:a 192000" + tail + "/o/a.mp3";
        QTest::newRow("M4A with video settings: no H.264 stream")
            << with(ContainerFormat::m4a, VideoSettings::standard()) << "/o/a.m4a"
            << "-hide_banner -y -i /in/a.mov -vn -c:a aac -b:a 128000" + tail + "/o/a.m4a";
        // The default audio bitrate of 128000 is still in the settings, but FLAC is lossless and
        // takes no -b:a.
        QTest::newRow("FLAC in MP4 needs the experimental flag; no bitrate for FLAC")
            << withVideo(VideoSettings::standard(), AudioSettings{}.copyWith({.codec = AudioCodec::flac})) << "/o/a.mp4"
            << "-hide_banner -y -i /in/a.mov -c:v libx264 -crf 23 -preset medium -c:a flac -movflags +faststart "
               "-strict experimental"
                + tail + "/o/a.mp4";
        // Two rules meet in this row: the audio rate is cut from 512000 to 256000, and the Ogg
        // container drops the video.
        QTest::newRow("Opus above its ceiling")
            << with(ContainerFormat::ogg, VideoSettings::standard(),
                    AudioSettings{}.copyWith({.codec = AudioCodec::opus, .bitrate = 512'000}))
            << "/o/a.ogg"
            << "-hide_banner -y -i /in/a.mov -vn -c:a libopus -b:a 256000" + tail + "/o/a.ogg";
        // Of the video settings only the resolution takes effect; CRF, preset and fast start have
        // no place in a GIF. The default audio settings give way to -an.
        QTest::newRow("GIF: the gif encoder, scaled, no audio")
            << with(ContainerFormat::gif, VideoSettings::standard().copyWith({.resolution = Resolution{320, 180}}))
            << "/o/a.gif"
            << "-hide_banner -y -i /in/a.mov -vf scale=320:180 -c:v gif -an" + tail + "/o/a.gif";
    }

    void encoderAndContainerRules()
    {
        QFETCH(ConvertSettings, settings);
        QFETCH(QString, output);
        QFETCH(QString, expected);
        // Joining makes a failed row read like a command line. It hides where one argument ends,
        // which does no harm as long as no argument in the rows contains a space.
        QCOMPARE(standardArgs(settings, output).join(QLatin1Char(' ')), expected);
    }

    // How a size target lands, per encoder: libvpx takes a ceiling only with a bitrate.
    void sizeCapPerEncoder_data()
    {
        // The expected strings cover the rate options alone. SVT-AV1 goes without -bufsize, and
        // ProRes, having no rate control to cap, gets nothing at all.
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x264") << VideoCodec::h264 << "-crf 23 -maxrate 900000 -bufsize 450000";
        QTest::newRow("x265") << VideoCodec::h265 << "-crf 23 -maxrate 900000 -bufsize 450000";
        QTest::newRow("SVT-AV1") << VideoCodec::av1 << "-crf 23 -maxrate 900000";
        QTest::newRow("VP9") << VideoCodec::vp9 << "-crf 23 -b:v 900000 -maxrate 900000 -bufsize 450000";
        QTest::newRow("ProRes") << VideoCodec::prores << "";
    }

    void sizeCapPerEncoder()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(QString, expected);
        const VideoSettings video = VideoSettings::standard().copyWith({.codec = codec});
        // No input, output or codec is set, so the list holds just "-hide_banner -y" followed by
        // the cap. mid(2) removes those two, which leaves an empty string for ProRes.
        const QStringList args = FFmpegCommandBuilder().applySizeCap(video, 900'000, 450'000).build();
        QCOMPARE(args.mid(2).join(QLatin1Char(' ')), expected);
    }

    // The two runs of a two-pass encode: the analysis writes statistics and no file; x265 takes
    // the pass among its own parameters, where ':' in a path must be escaped.
    void passesPerEncoder_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<int>("pass");
        QTest::addColumn<QString>("expected");
        // The shared start of the expected lines, cut off right before the encoder name. The rows
        // append the rest, so its trailing space matters.
        const QString video = QStringLiteral("-hide_banner -y -i /in/a.mov -c:v ");
        // The constant frame rate appears in both passes, because the second pass relies on
        // statistics recorded frame by frame in the first. The analysis needs no sound, so -an,
        // -sn and -dn replace the audio options and the null muxer replaces the output file.
        QTest::newRow("x264 analysis") << VideoCodec::h264 << 1
                                       << video
                + "libx264 -b:v 900000 -preset medium -pass 1 "
                  "-passlogfile /t/a:b/pass -threads 8 -fps_mode:v cfr -an -sn -dn -f null -";
        QTest::newRow("x264 encode") << VideoCodec::h264 << 2
                                     << video
                + "libx264 -b:v 900000 -preset medium -pass 2 -passlogfile /t/a:b/pass -threads 8 "
                  "-fps_mode:v cfr -c:a aac -b:a 128000 -movflags +faststart /o/a.mp4";
        // In x265's parameter list ':' separates the entries, so /t/a:b/pass has to arrive as
        // /t/a\:b/pass; unescaped, the path would end at "/t/a". The double backslash here is C++
        // escaping for a single one.
        QTest::newRow("x265 analysis") << VideoCodec::h265 << 1
                                       << video
                + "libx265 -b:v 900000 -preset medium -tag:v hvc1 -x265-params "
                  "pass=1:stats=/t/a\\:b/pass -fps_mode:v cfr -an -sn -dn -f null -";
        QTest::newRow("VP9 encode") << VideoCodec::vp9 << 2
                                    << video
                + "libvpx-vp9 -b:v 900000 -deadline good -cpu-used 2 -row-mt 1 -pass 2 "
                  "-passlogfile /t/a:b/pass -fps_mode:v cfr -c:a aac -b:a 128000 -movflags +faststart "
                  "/o/a.mp4";
        // Asking for pass 2 must leave no trace: no -pass, no statistics file and no forced frame
        // rate, just an ordinary single encode.
        QTest::newRow("SVT-AV1 has no passes here")
            << VideoCodec::av1 << 2
            << video + "libsvtav1 -b:v 900000 -preset 7 -c:a aac -b:a 128000 -movflags +faststart /o/a.mp4";
    }

    void passesPerEncoder()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(int, pass);
        QFETCH(QString, expected);
        ConvertSettings settings;
        settings.videoSettings = VideoSettings::standard().copyWith({.codec = codec});
        settings.videoSettings->qualityMode = QualityMode::targetSize;
        settings.videoSettings->targetSizeMb = 10.0;
        // Without this the size target would yield no -b:v at all, and the two passes would have
        // no rate to aim for.
        settings.videoSettings->bitrate = 900'000;
        const QStringList args = FFmpegCommandBuilder()
                                     .setInput(kIn)
                                     .setOutput(QStringLiteral("/o/a.mp4"))
                                     .applyConvertSettings(settings)
                                     .setPass(pass, QStringLiteral("/t/a:b/pass"))
                                     .build();
        QCOMPARE(args.join(QLatin1Char(' ')), expected);
    }

    void buildsArgumentLists()
    {
        QFETCH(ConvertSettings, settings);
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(standardArgs(settings, output).join(QLatin1Char(' ')), expected);
    }

    void withoutProgressEndsWithOutput()
    {
        const QStringList args = FFmpegCommandBuilder()
                                     .setInput(kIn)
                                     .setOutput(QStringLiteral("/out/a.mp4"))
                                     .applyConvertSettings(withVideo(VideoSettings::standard()))
                                     .build();
        // FFmpeg applies options to the file named after them, so the output path has to stay
        // last, whichever options are switched on.
        QCOMPARE(args.mid(args.size() - 3), (QStringList{"-movflags", "+faststart", "/out/a.mp4"}));
        QVERIFY(!args.contains(QStringLiteral("-progress")));
    }

    // A second setInput must replace the first, since two -i options would give FFmpeg two inputs.
    // Calling build again must return an equal list, so building may neither use up nor extend
    // what the builder holds.
    void setInputTwiceKeepsTheSecondAndBuildIsRepeatable()
    {
        FFmpegCommandBuilder builder;
        builder.setInput(QStringLiteral("/in/first.mov")).setInput(QStringLiteral("/in/second.mov"));
        builder.setOutput(QStringLiteral("/out/x.mp4"));
        const QStringList first = builder.build();
        QCOMPARE(first, (QStringList{"-hide_banner", "-y", "-i", "/in/second.mov", "/out/x.mp4"}));
        QCOMPARE(builder.build(), first);
    }

    // Names that FFmpeg would take for something other than a file: an option when they start with
    // '-', standard input or output for a lone "-", and a protocol when a prefix ends in ':'. An
    // absolute path starts with neither.
    void relativePathsBecomeAbsolute_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"-y.mp4", "-version", "-", "pipe:1", "concat:a.mp4|b.mp4", "http:x.mp4", "x:y.mp4",
                                 "subfile,,start,0,end,0,,:a.mp4", "sub/dir/a.mp4"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void relativePathsBecomeAbsolute()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QStringList args = FFmpegCommandBuilder().setInput(name).setOutput(name).build();
        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave later tests inside a temporary folder that is about to be deleted.
        QDir::setCurrent(saved);
        const QString absolute = QDir(dir.path()).absoluteFilePath(name);
        QCOMPARE(args, (QStringList{"-hide_banner", "-y", "-i", absolute, absolute}));
    }

    void tracesTheFinalArguments()
    {
        // Has to exist before the chain starts, as the settings calls log on their way and not
        // just build().
        DebugLogCapture log;
        FFmpegCommandBuilder()
            .setInput(kIn)
            .setOutput(QStringLiteral("/out/a.mp4"))
            .applyConvertSettings(withVideo(VideoSettings::standard()))
            .build();
        // Comparing with a list of one entry also demands that build() writes this line exactly
        // once.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[FFmpegCommandBuilder.build] Final args: ")),
                 QStringList{"[FFmpegCommandBuilder.build] Final args: [-hide_banner, -y, -i, /in/a.mov, -c:v, "
                             "libx264, -crf, 23, -preset, medium, -c:a, aac, -b:a, 128000, -movflags, +faststart, "
                             "/out/a.mp4]"});
        // For the other steps it is enough that they leave a trace; their wording can change
        // without touching this test.
        QVERIFY(!log.linesStartingWith(QStringLiteral("[FFmpegCommandBuilder.applyVideoSettings] ")).isEmpty());
        QVERIFY(!log.linesStartingWith(QStringLiteral("[FFmpegCommandBuilder.applyAudioSettings] ")).isEmpty());
        QVERIFY(!log.linesStartingWith(QStringLiteral("[FFmpegCommandBuilder.applyConvertSettings] ")).isEmpty());
    }
};

// Runs the tests with a core application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "tst_command_builder.moc"
