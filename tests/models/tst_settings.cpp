/*
 * Checks the settings objects for video, audio and a whole conversion: their defaults, partial
 * copies through copyWith, and their JSON and text forms. Many checks compare whole objects
 * through their compact JSON, since one string covers many fields and also fixes key order and
 * number style. The helpers at the top build settings and hold the default JSON, which several
 * slots share as expected text. Slots ending in "_data" supply rows to the slot of the same name,
 * and each slot makes its own settings objects.
 */
#include "models/convert_settings.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QTest>

using namespace std::chrono;

namespace {

// ordered_json keeps keys in the order they were inserted, so comparing the dumped text checks key
// order too. dump() without an indent writes no spaces or line breaks, which is why the expected
// strings have none.
QString dump(const nlohmann::ordered_json &json)
{
    return QString::fromStdString(json.dump());
}

// Every field but copyStream away from its default, so a field that copyWith forgets to
// carry shows up.
VideoSettings everythingSet()
{
    // jsonForms_data() spells out these same values as JSON, so a change here has to be repeated
    // there.
    VideoSettings settings;
    settings.codec = VideoCodec::av1;
    settings.qualityMode = QualityMode::targetSize;
    settings.crf = 30;
    settings.bitrate = 5'000'000;
    settings.targetSizeMb = 25.0;
    settings.resolution = Resolution{1280, 720};
    settings.frameRate = 29.97;
    settings.preset = EncodingPreset::slower;
    settings.hwAccel = HardwareAccel::qsv;
    settings.twoPass = true;
    // The default is true, so false is the value that shows a lost field.
    settings.fastStart = false;
    settings.copyStream = false;
    settings.rotate = RotateAngle::cw90;
    settings.flip = FlipDirection::both;
    return settings;
}

// A nullopt video makes the settings audio-only. Both settings are taken by value and then moved,
// so an object passed by name stays as it was. Start, end and metadata are left empty.
ConvertSettings convertSettings(ContainerFormat format, std::optional<VideoSettings> video, AudioSettings audio = {})
{
    ConvertSettings settings;
    settings.outputFormat = format;
    settings.videoSettings = std::move(video);
    settings.audioSettings = std::move(audio);
    return settings;
}

// Adjacent raw strings are joined by the compiler without gaps, to match dump(). A new field in
// the JSON needs its key here, at the place where toJson() writes it.
const char kDefaultVideoJson[]
    = R"({"codec":"h264","quality_mode":"crf","crf":23,"bitrate":null,"target_size_mb":null,"resolution":null,)"
      R"("frame_rate":null,"preset":"medium","hw_accel":"none","two_pass":false,"fast_start":true,)"
      R"("copy_stream":false,"rotate":"none","flip":"none"})";

const char kDefaultAudioJson[]
    = R"({"codec":"aac","bitrate":128000,"sample_rate":null,"channels":null,"normalize":false,"target_lufs":null,)"
      R"("copy_stream":false,"remove_audio":false,"stream_index":null})";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoDefaultsAndNamedValues()
    {
        const VideoSettings standard = VideoSettings::standard();
        QCOMPARE(dump(standard.toJson()), QString::fromLatin1(kDefaultVideoJson));
        QCOMPARE(dump(VideoSettings{}.toJson()), dump(standard.toJson()));

        // highQuality() differs from the defaults in four fields: h265, crf 18 instead of 23, the
        // slow preset and two-pass.
        const VideoSettings high = VideoSettings::highQuality();
        QCOMPARE(high.codec, VideoCodec::h265);
        QCOMPARE(high.crf, 18);
        QCOMPARE(high.preset, EncodingPreset::slow);
        QVERIFY(high.twoPass);
        // Everything else stays at the defaults.
        QCOMPARE(high.qualityMode, QualityMode::crf);
        QCOMPARE(high.hwAccel, HardwareAccel::none);
        QVERIFY(high.fastStart);
        QVERIFY(!high.copyStream);
        QVERIFY(!high.bitrate && !high.targetSizeMb && !high.resolution && !high.frameRate);
    }

    void audioAndConvertDefaults()
    {
        const AudioSettings audio;
        QCOMPARE(dump(audio.toJson()), QString::fromLatin1(kDefaultAudioJson));

        const ConvertSettings convert = convertSettings(ContainerFormat::mp4, VideoSettings::standard());
        QVERIFY(!convert.startTime && !convert.endTime && !convert.metadata);
        // arg() with two strings replaces %1 and %2 in one pass, so the inserted JSON is not
        // scanned for markers again. The nested objects have to appear exactly as they do when
        // dumped alone.
        QCOMPARE(dump(convert.toJson()),
                 QStringLiteral(R"({"output_format":"mp4","video_settings":%1,"audio_settings":%2,)"
                                R"("subtitle_settings":null,"start_time_ms":null,"end_time_ms":null,"metadata":null})")
                     .arg(QString::fromLatin1(kDefaultVideoJson), QString::fromLatin1(kDefaultAudioJson)));
    }

    void videoCopyWithKeepsWhatIsNotGiven()
    {
        const VideoSettings original = everythingSet();
        // The designated initializer names just the fields to change; those left out count as
        // "keep". The original is not modified and still has crf 30 afterwards.
        const VideoSettings copy = original.copyWith({.crf = 18});
        QCOMPARE(copy.crf, 18);
        QCOMPARE(original.crf, 30);
        // Only crf differs; fields copyWith cannot name (frame rate, two-pass, rotation …)
        // are carried over too.
        VideoSettings expected = original;
        // Set by plain assignment, so the expected object does not depend on the copyWith being
        // tested.
        expected.crf = 18;
        QCOMPARE(dump(copy.toJson()), dump(expected.toJson()));

        // Not giving a resolution keeps 1280x720; an optional that is set cannot be cleared.
        const VideoSettings sized = VideoSettings{}.copyWith({.resolution = Resolution{1280, 720}});
        // An explicit nullopt reads the same as a field left out, so emptying an optional takes a
        // direct assignment to the settings field.
        const VideoSettings recoded = sized.copyWith({.codec = VideoCodec::vp9, .resolution = std::nullopt});
        // Resolution is built with round brackets because the macro would split a braced list at
        // its comma.
        QCOMPARE(recoded.resolution, Resolution(1280, 720));
        QCOMPARE(recoded.codec, VideoCodec::vp9);
    }

    void videoCopyWithReplacesWhatIsGiven()
    {
        // Names eight of the fourteen fields; the other six must still show their defaults in the
        // JSON. Designated initializers have to follow the order in which the members are
        // declared.
        const VideoSettings copy = VideoSettings{}.copyWith({
            .codec = VideoCodec::h265,
            .qualityMode = QualityMode::bitrate,
            .crf = 28,
            .bitrate = 2'500'000,
            .targetSizeMb = 8.5,
            .resolution = Resolution::fromPreset(ResolutionPreset::fhd),
            .preset = EncodingPreset::fast,
            .hwAccel = HardwareAccel::nvenc,
        });
        // The mode is bitrate, yet crf and target size are written too: choosing one mode does not
        // clear values that belong to another.
        QCOMPARE(dump(copy.toJson()),
                 QString::fromLatin1(R"({"codec":"h265","quality_mode":"bitrate","crf":28,"bitrate":2500000,)"
                                     R"("target_size_mb":8.5,"resolution":{"width":1920,"height":1080},)"
                                     R"("frame_rate":null,"preset":"fast","hw_accel":"nvenc","two_pass":false,)"
                                     R"("fast_start":true,"copy_stream":false,"rotate":"none","flip":"none"})"));
    }

    void audioCopyWith()
    {
        AudioSettings original;
        original.channels = 2;
        original.copyStream = true;
        original.sampleRate = 48000;
        // Zero is a real value here, not a sign for "not given", so it replaces the default
        // 128000. bitrateString() shows it as lossless.
        const AudioSettings copy = original.copyWith({.codec = AudioCodec::flac, .bitrate = 0});
        QCOMPARE(copy.codec, AudioCodec::flac);
        QCOMPARE(copy.bitrate, 0);
        QCOMPARE(copy.channels, 2);
        QVERIFY(copy.copyStream);
        QCOMPARE(copy.sampleRate, 48000);
        QCOMPARE(original.copyWith({.channels = 1}).channels, 1);
        QCOMPARE(original.copyWith({.channels = std::nullopt}).channels, 2);
    }

    void convertCopyWith()
    {
        ConvertSettings original = convertSettings(ContainerFormat::mkv, VideoSettings::highQuality());
        original.startTime = seconds(5);
        original.endTime = seconds(9);
        original.metadata = QMap<QString, QString>{{"title", "x"}};

        // Changing the container does not pick new codecs: the copy is WebM and still has h265.
        const ConvertSettings copy = original.copyWith({.outputFormat = ContainerFormat::webm});
        QCOMPARE(copy.outputFormat, ContainerFormat::webm);
        QVERIFY(copy.videoSettings);
        QCOMPARE(copy.videoSettings->codec, VideoCodec::h265);
        QCOMPARE(copy.audioSettings.bitrate, 128000);
        // The reserved fields never survive a copy.
        QVERIFY(!copy.startTime && !copy.endTime && !copy.metadata);

        // Audio-only settings have no video, and not naming it keeps it that way.
        const ConvertSettings audioOnly = convertSettings(
            ContainerFormat::mp3, std::nullopt,
            AudioSettings{}.copyWith({.codec = AudioCodec::mp3, .bitrate = 320'000}));
        // A nested settings object is replaced whole, not merged: the given one is at its
        // defaults, so the codec goes from mp3 back to aac.
        const ConvertSettings louder = audioOnly.copyWith({.audioSettings = AudioSettings{}});
        QVERIFY(!louder.videoSettings);
        QCOMPARE(louder.audioSettings.codec, AudioCodec::aac);
        QVERIFY(audioOnly.copyWith({.videoSettings = VideoSettings{}}).videoSettings);
    }

    void encoderName_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<HardwareAccel>("accel");
        QTest::addColumn<bool>("copyStream");
        QTest::addColumn<QString>("encoder");

        // Copy mode outranks codec and accelerator: av1 on nvenc would otherwise be "av1_nvenc",
        // yet with copyStream set the answer is "copy".
        QTest::newRow("copy mode, h264 software") << VideoCodec::h264 << HardwareAccel::none << true << "copy";
        QTest::newRow("copy mode, av1 on nvenc") << VideoCodec::av1 << HardwareAccel::nvenc << true << "copy";
        QTest::newRow("copy mode, prores on videotoolbox")
            << VideoCodec::prores << HardwareAccel::videotoolbox << true << "copy";
        QTest::newRow("h265 on nvenc") << VideoCodec::h265 << HardwareAccel::nvenc << false << "hevc_nvenc";
        QTest::newRow("av1 on videotoolbox falls back")
            << VideoCodec::av1 << HardwareAccel::videotoolbox << false << "libsvtav1";
        QTest::newRow("vp9 on qsv falls back") << VideoCodec::vp9 << HardwareAccel::qsv << false << "libvpx-vp9";
        // With copyStream off, the word comes from the codec itself.
        QTest::newRow("codec copy without copy mode") << VideoCodec::copy << HardwareAccel::amf << false << "copy";
    }

    void encoderName()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(HardwareAccel, accel);
        QFETCH(bool, copyStream);
        QFETCH(QString, encoder);
        VideoSettings settings = VideoSettings{}.copyWith({.codec = codec, .hwAccel = accel});
        settings.copyStream = copyStream;
        QCOMPARE(settings.encoderName(), encoder);
    }

    void bitrateString_data()
    {
        // The column is qint64, so each number is cast: a plain int would not match the column's
        // type.
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<QString>("text");
        // Exactly 0 is a special case and gives a word instead of a rate, unlike 400 further down,
        // which is not 0 but rounds to "0 kbps".
        QTest::newRow("lossless") << qint64(0) << "Lossless";
        QTest::newRow("320k") << qint64(320'000) << "320 kbps";
        QTest::newRow("default") << qint64(128'000) << "128 kbps";
        // The text is the bitrate divided by 1000 and rounded to the nearest whole number: 1.5
        // becomes 2, while 1.499 becomes 1.
        QTest::newRow("half rounds up") << qint64(1'500) << "2 kbps";
        // 2.5 tells two rounding rules apart: to even would give 2, away from zero gives 3.
        QTest::newRow("half rounds away from zero, not to even") << qint64(2'500) << "3 kbps";
        QTest::newRow("just under half") << qint64(1'499) << "1 kbps";
        QTest::newRow("under one kbps") << qint64(400) << "0 kbps";
        QTest::newRow("odd rate") << qint64(96'400) << "96 kbps";
    }

    void bitrateString()
    {
        QFETCH(qint64, bitrate);
        QFETCH(QString, text);
        QCOMPARE(AudioSettings{}.copyWith({.bitrate = bitrate}).bitrateString(), text);
    }

    void textForms_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        // Text forms use display names and labels, so H.264 and not h264, and a Korean label for
        // the preset. fromUtf8 decodes those non-ASCII characters.
        QTest::newRow("video default") << VideoSettings::standard().toString()
                                       << QString::fromUtf8("VideoSettings(codec: H.264, crf: 23, preset: 보통, "
                                                            "hwAccel: 없음)");
        QTest::newRow("video high quality on nvenc")
            << VideoSettings::highQuality().copyWith({.hwAccel = HardwareAccel::nvenc}).toString()
            << QString::fromUtf8("VideoSettings(codec: H.265, crf: 18, preset: 느림, hwAccel: NVIDIA NVENC)");
        VideoSettings videoCopy = VideoSettings::highQuality();
        // Copy mode shortens the text to one word; codec, crf, preset and accelerator are left
        // out.
        videoCopy.copyStream = true;
        QTest::newRow("video copy") << videoCopy.toString() << "VideoSettings(copy)";

        QTest::newRow("audio default") << AudioSettings{}.toString() << "AudioSettings(codec: AAC, bitrate: 128 kbps)";
        QTest::newRow("audio lossless")
            << AudioSettings{}.copyWith({.codec = AudioCodec::flac, .bitrate = 0}).toString()
            << "AudioSettings(codec: FLAC, bitrate: Lossless)";
        QTest::newRow("audio e-ac3")
            << AudioSettings{}.copyWith({.codec = AudioCodec::eac3, .bitrate = 640'000}).toString()
            << "AudioSettings(codec: E-AC3, bitrate: 640 kbps)";
        AudioSettings audioCopy;
        audioCopy.copyStream = true;
        QTest::newRow("audio copy") << audioCopy.toString() << "AudioSettings(copy)";

        QTest::newRow("resolution") << Resolution{1920, 1080}.toString() << "1920x1080";
        QTest::newRow("resolution from sd preset")
            << Resolution::fromPreset(ResolutionPreset::sd).toString() << "854x480";
    }

    void textForms()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void resolutionEqualityAndHash()
    {
        const Resolution fhd{1920, 1080};
        QCOMPARE(fhd, Resolution(1920, 1080));
        QCOMPARE(fhd, Resolution::fromPreset(ResolutionPreset::fhd));
        // First the same numbers swapped, then the same width with another height: both members
        // must take part in the comparison.
        QVERIFY(fhd != Resolution(1080, 1920));
        QVERIFY(fhd != Resolution(1920, 1088));
        // Equal sizes must hash alike, or QSet could miss one it already holds. The check after
        // this asks for more than hashing requires, since unequal values may in general share a
        // hash.
        QCOMPARE(qHash(fhd), qHash(Resolution{1920, 1080}));
        // Width and height are not interchangeable in the hash either.
        QVERIFY(qHash(fhd) != qHash(Resolution{1080, 1920}));

        // Three entries go in and two remain, as the second equals the first.
        const QSet<Resolution> set{fhd, Resolution{1920, 1080}, Resolution{1080, 1920}};
        QCOMPARE(set.size(), 2);
        QVERIFY(set.contains(Resolution::fromPreset(ResolutionPreset::fhd)));
        QVERIFY(!set.contains(Resolution::fromPreset(ResolutionPreset::hd)));
    }

    // Keys in order, optional numbers as null, and reals written as reals even when whole
    // ("target_size_mb": 25.0) while integers stay integers ("crf": 23).
    void jsonForms_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        QTest::newRow("video, everything set")
            << dump(everythingSet().toJson())
            << R"({"codec":"av1","quality_mode":"targetSize","crf":30,"bitrate":5000000,"target_size_mb":25.0,)"
               R"("resolution":{"width":1280,"height":720},"frame_rate":29.97,"preset":"slower","hw_accel":"qsv",)"
               R"("two_pass":true,"fast_start":false,"copy_stream":false,"rotate":"cw90","flip":"both"})";

        AudioSettings audio = AudioSettings{}.copyWith({.codec = AudioCodec::opus, .bitrate = 96'000, .channels = 2});
        audio.sampleRate = 48'000;
        audio.normalize = true;
        // A whole real, so the JSON must read -16.0 and not -16.
        audio.targetLufs = -16.0;
        audio.removeAudio = true;
        audio.streamIndex = 1;
        QTest::newRow("audio, everything set")
            << dump(audio.toJson())
            << R"({"codec":"opus","bitrate":96000,"sample_rate":48000,"channels":2,"normalize":true,)"
               R"("target_lufs":-16.0,"copy_stream":false,"remove_audio":true,"stream_index":1})";

        QTest::newRow("resolution") << dump(Resolution{854, 480}.toJson()) << R"({"width":854,"height":480})";

        ConvertSettings audioOnly = convertSettings(ContainerFormat::m4a, std::nullopt);
        // The time is finer than a millisecond but is written in whole ones, with the rest cut
        // off: 1,500,999 microseconds becomes 1500, where rounding would give 1501.
        audioOnly.startTime = microseconds(1'500'999);
        audioOnly.endTime = seconds(90);
        // QMap sorts by key, so artist is written before title although it is listed second here.
        audioOnly.metadata = QMap<QString, QString>{{"title", QString::fromUtf8("제목")}, {"artist", "A"}};
        // The Korean title must appear as plain UTF-8, not as escape sequences, which is how
        // dump() writes it by default.
        QTest::newRow("convert, audio only with reserved fields")
            << dump(audioOnly.toJson())
            << QString::fromUtf8(R"({"output_format":"m4a","video_settings":null,"audio_settings":)")
                + QString::fromLatin1(kDefaultAudioJson)
                + QString::fromUtf8(R"(,"subtitle_settings":null,"start_time_ms":1500,"end_time_ms":90000,)"
                                    R"("metadata":{"artist":"A","title":"제목"}})");
    }

    void jsonForms()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

// Defines main(), so this test has to be built as a program of its own, apart from the enum test
// that uses the same macro.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
