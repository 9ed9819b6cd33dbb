/*
 * Checks the enum tables behind the models: the order and spelling of value names, lookups from
 * name and index, and attributes such as labels, extensions, sizes and encoder names. Two helper
 * templates reduce an enum to its list of names and to one pass/fail flag. Qt Test pairs a slot
 * with its "_data" twin by name, fills the table first, then runs the slot once per row. No slot
 * leaves state behind for another, so each can be run alone.
 */
#include "models/enum_attributes.h"
#include "models/enums.h"

#include <QSet>
#include <QTest>

namespace {

// Names come out in the order enumValues gives them, so comparing the result with a literal list
// checks spelling, order and count at once.
template<class E>
QStringList valueNames()
{
    QStringList names;
    for (E value : enumValues<E>())
        names << enumName(value);
    return names;
}

// Every value must come back from its own name and its own index, and nothing past the end.
template<class E>
bool roundTrips()
{
    // Both lookups return an optional, and an empty optional is unequal to every value, so a
    // failed lookup and a wrong answer end here alike. The flag does not say which value failed.
    for (E value : enumValues<E>()) {
        if (enumFromName<E>(enumName(value)) != value || enumFromIndex<E>(enumIndex(value)) != value)
            return false;
    }
    // Tests whether the optional is empty, not what it holds. VideoCodec has seven values, so 6 is
    // the last valid index and both -1 and 7 must give nothing.
    return !enumFromIndex<E>(-1) && !enumFromIndex<E>(static_cast<int>(enumCount<E>()));
}

} // namespace

// Qt finds the tests through the private slots, so a new one must be declared there to run. A
// failed QCOMPARE or QVERIFY returns from its slot, and the checks after it are not reached.
class TestModelEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The preference store keeps indexes, so these orders are a stored format: appending is
    // the only safe change.
    void indexOrder_data()
    {
        // Column names and types are a contract with indexOrder(): QFETCH looks a column up by its
        // string and needs the same type. Rows stream their values in this column order.
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("roundTrips");

        // The expected names are written out, since a list taken from the enum would change
        // together with it. Putting vp9 before av1, for example, would make index 3 mean vp9, and
        // a stored 3 would come back as a different codec.
        QTest::newRow("VideoCodec") << valueNames<VideoCodec>()
                                    << QStringList{"h264", "h265", "h266", "av1", "vp9", "prores", "copy"}
                                    << roundTrips<VideoCodec>();
        QTest::newRow("AudioCodec") << valueNames<AudioCodec>()
                                    << QStringList{"aac", "mp3", "opus", "flac", "wav", "ac3", "eac3", "vorbis", "copy"}
                                    << roundTrips<AudioCodec>();
        QTest::newRow("ContainerFormat") << valueNames<ContainerFormat>()
                                         << QStringList{"mp4", "mkv", "webm", "avi", "mov", "ts", "flv",
                                                        "mp3", "m4a", "flac", "wav", "ogg", "gif"}
                                         << roundTrips<ContainerFormat>();
        QTest::newRow("TaskStatus") << valueNames<TaskStatus>()
                                    << QStringList{"pending",   "queued", "running",  "paused",
                                                   "completed", "failed", "cancelled"}
                                    << roundTrips<TaskStatus>();
        QTest::newRow("EncodingPreset") << valueNames<EncodingPreset>()
                                        << QStringList{"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                                       "medium",    "slow",      "slower",   "veryslow"}
                                        << roundTrips<EncodingPreset>();
        QTest::newRow("HardwareAccel") << valueNames<HardwareAccel>()
                                       << QStringList{"none", "nvenc", "qsv", "amf", "videotoolbox", "vaapi"}
                                       << roundTrips<HardwareAccel>();
        QTest::newRow("QualityMode") << valueNames<QualityMode>() << QStringList{"crf", "bitrate", "targetSize"}
                                     << roundTrips<QualityMode>();
        QTest::newRow("ResolutionPreset") << valueNames<ResolutionPreset>() << QStringList{"uhd4k", "fhd", "hd", "sd"}
                                          << roundTrips<ResolutionPreset>();
        QTest::newRow("RotateAngle") << valueNames<RotateAngle>() << QStringList{"none", "cw90", "cw180", "ccw90"}
                                     << roundTrips<RotateAngle>();
        QTest::newRow("FlipDirection") << valueNames<FlipDirection>()
                                       << QStringList{"none", "horizontal", "vertical", "both"}
                                       << roundTrips<FlipDirection>();
        QTest::newRow("TrimMode") << valueNames<TrimMode>() << QStringList{"lossless", "precise"}
                                  << roundTrips<TrimMode>();
        QTest::newRow("SortOption") << valueNames<SortOption>()
                                    << QStringList{"name", "nameDesc", "date",     "dateDesc",
                                                   "size", "sizeDesc", "duration", "durationDesc"}
                                    << roundTrips<SortOption>();
        QTest::newRow("PluginCategory") << valueNames<PluginCategory>()
                                        << QStringList{"speechToText", "audioSeparation", "videoProcessing",
                                                       "imageProcessing", "other"}
                                        << roundTrips<PluginCategory>();
        QTest::newRow("PluginStatus") << valueNames<PluginStatus>()
                                      << QStringList{"notInstalled", "downloading",     "installing",
                                                     "installed",    "updateAvailable", "error"}
                                      << roundTrips<PluginStatus>();
        QTest::newRow("ConvertPreset") << valueNames<ConvertPreset>()
                                       << QStringList{"smartphone", "messenger",   "email",   "youtube",
                                                      "mp3Extract", "flacExtract", "lossless"}
                                       << roundTrips<ConvertPreset>();
        QTest::newRow("LogLevel") << valueNames<LogLevel>()
                                  << QStringList{"debug", "info", "warning", "error", "success"}
                                  << roundTrips<LogLevel>();
        QTest::newRow("LogCategory") << valueNames<LogCategory>()
                                     << QStringList{"system", "ffmpeg", "ytdlp", "ui", "file", "network", "plugin"}
                                     << roundTrips<LogCategory>();
        QTest::newRow("FFmpegErrorCode") << valueNames<FFmpegErrorCode>()
                                         << QStringList{"binaryNotFound", "inputNotFound"}
                                         << roundTrips<FFmpegErrorCode>();
    }

    void indexOrder()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QFETCH(bool, roundTrips);
        // The list is compared first because its failure message shows the first differing entry,
        // whereas the flag reports just true or false.
        QCOMPARE(actual, expected);
        QVERIFY(roundTrips);
    }

    void lookupByName()
    {
        QCOMPARE(enumFromName<VideoCodec>(u"h264"), VideoCodec::h264);
        QCOMPARE(enumFromName<QualityMode>(u"targetSize"), QualityMode::targetSize);
        // The same name in two vocabularies resolves within the one asked for.
        QCOMPARE(enumFromName<AudioCodec>(u"copy"), AudioCodec::copy);
        QCOMPARE(enumFromName<ContainerFormat>(u"flac"), ContainerFormat::flac);

        // Names are exact: no case folding, no display names, no trimming.
        QCOMPARE(enumFromName<VideoCodec>(u"H264"), std::nullopt);
        QCOMPARE(enumFromName<VideoCodec>(u"H.264"), std::nullopt);
        QCOMPARE(enumFromName<VideoCodec>(u" h264"), std::nullopt);
        // Value names are camel case, so the snake-case spelling is refused.
        QCOMPARE(enumFromName<QualityMode>(u"target_size"), std::nullopt);
        QCOMPARE(enumFromName<VideoCodec>(u"aac"), std::nullopt);
        QCOMPARE(enumFromName<TaskStatus>(u""), std::nullopt);
    }

    // The text form is the enum's type name, a dot and the value name. The prefix keeps apart
    // names that several enums share: "copy" is both a VideoCodec and an AudioCodec.
    void textForm_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("video codec") << enumText(VideoCodec::h264) << "VideoCodec.h264";
        QTest::newRow("task status") << enumText(TaskStatus::running) << "TaskStatus.running";
        QTest::newRow("camel-case value") << enumText(QualityMode::targetSize) << "QualityMode.targetSize";
        QTest::newRow("shared value name") << enumText(AudioCodec::copy) << "AudioCodec.copy";
        QTest::newRow("error code") << enumText(FFmpegErrorCode::inputNotFound) << "FFmpegErrorCode.inputNotFound";
    }

    void textForm()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void containerKinds()
    {
        QSet<ContainerFormat> audioOnly;
        for (ContainerFormat format : enumValues<ContainerFormat>()) {
            // The two predicates must be exact opposites, so that each format is one kind or the
            // other.
            QCOMPARE(isAudioOnly(format), !isVideoFormat(format));
            // This has to come before first(), which must not be called on an empty list; a
            // failure here leaves the slot in time. The message names the format, as the loop
            // gives no other hint which one it was.
            QVERIFY2(!extensions(format).isEmpty(), qPrintable(enumText(format)));
            QCOMPARE(primaryExtension(format), extensions(format).first());
            if (isAudioOnly(format))
                audioOnly << format;
        }
        // Five of the thirteen formats are audio-only, which leaves eight as video. The extra
        // parentheses keep the macro from reading the commas inside the braces as argument
        // separators.
        QCOMPARE(audioOnly,
                 (QSet<ContainerFormat>{ContainerFormat::mp3, ContainerFormat::m4a, ContainerFormat::flac,
                                        ContainerFormat::wav, ContainerFormat::ogg}));

        // An animated GIF is made from the video stream.
        QVERIFY(isVideoFormat(ContainerFormat::gif));
        QVERIFY(isAudioOnly(ContainerFormat::m4a));
        // These are FFmpeg's own muxer names, which can differ from both the enum name and the
        // file extension.
        QCOMPARE(ffmpegFormat(ContainerFormat::m4a), "ipod");
        QCOMPARE(ffmpegFormat(ContainerFormat::mkv), "matroska");
        QCOMPARE(ffmpegFormat(ContainerFormat::ts), "mpegts");
        // Extensions carry their leading dot, and the first entry is the primary one, so the order
        // of this list matters.
        QCOMPARE(extensions(ContainerFormat::ts), (QStringList{".ts", ".mts"}));
        QCOMPARE(primaryExtension(ContainerFormat::ts), ".ts");
        QCOMPARE(extensions(ContainerFormat::mp4), (QStringList{".mp4", ".m4v"}));
        QCOMPARE(displayName(ContainerFormat::ts), "MPEG-TS");
    }

    // Builds 41 rows: 17 written out for h264, h265 and av1, then four software-only codecs times
    // six accelerators, which makes 24.
    void hwEncoder_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<HardwareAccel>("accel");
        QTest::addColumn<QString>("encoder");

        // Row names are built from the enum names, for instance "h264 + nvenc", so a failure
        // points at the exact pair. addRow formats the text at once, so the temporaries behind
        // qPrintable need to last only for this statement.
        const auto row = [](VideoCodec codec, HardwareAccel accel, const char *expected) {
            QTest::addRow("%s + %s", qPrintable(enumName(codec)), qPrintable(enumName(accel)))
                << codec << accel << QString::fromLatin1(expected);
        };
        row(VideoCodec::h264, HardwareAccel::none, "libx264");
        row(VideoCodec::h264, HardwareAccel::nvenc, "h264_nvenc");
        row(VideoCodec::h264, HardwareAccel::qsv, "h264_qsv");
        row(VideoCodec::h264, HardwareAccel::amf, "h264_amf");
        row(VideoCodec::h264, HardwareAccel::videotoolbox, "h264_videotoolbox");
        row(VideoCodec::h264, HardwareAccel::vaapi, "h264_vaapi");
        row(VideoCodec::h265, HardwareAccel::vaapi, "hevc_vaapi");
        row(VideoCodec::h265, HardwareAccel::none, "libx265");
        row(VideoCodec::h265, HardwareAccel::nvenc, "hevc_nvenc");
        row(VideoCodec::h265, HardwareAccel::qsv, "hevc_qsv");
        row(VideoCodec::h265, HardwareAccel::amf, "hevc_amf");
        row(VideoCodec::h265, HardwareAccel::videotoolbox, "hevc_videotoolbox");
        row(VideoCodec::av1, HardwareAccel::none, "libsvtav1");
        row(VideoCodec::av1, HardwareAccel::nvenc, "av1_nvenc");
        row(VideoCodec::av1, HardwareAccel::qsv, "av1_qsv");
        row(VideoCodec::av1, HardwareAccel::amf, "av1_amf");
        // VideoToolbox has no AV1 encoder.
        row(VideoCodec::av1, HardwareAccel::videotoolbox, "libsvtav1");

        // No hardware encoders at all: every accelerator falls back to the software one.
        const std::pair<VideoCodec, const char *> softwareOnly[] = {
            {VideoCodec::h266, "libvvc"},
            {VideoCodec::vp9, "libvpx-vp9"},
            {VideoCodec::prores, "prores_ks"},
            {VideoCodec::copy, "copy"},
        };
        // Taking the accelerators from the enum means a new one is checked here without an edit.
        for (const auto &[codec, software] : softwareOnly) {
            for (HardwareAccel accel : enumValues<HardwareAccel>())
                row(codec, accel, software);
        }
    }

    void hwEncoder()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(HardwareAccel, accel);
        QFETCH(QString, encoder);
        QCOMPARE(getHwEncoder(codec, accel), encoder);
    }

    void copyEncoders()
    {
        // FFmpeg takes the word "copy" in place of an encoder name to pass a stream through
        // without re-encoding.
        QCOMPARE(encoder(VideoCodec::copy), "copy");
        QCOMPARE(encoder(AudioCodec::copy), "copy");
        QCOMPARE(description(VideoCodec::copy), QString::fromUtf8("스트림 복사"));
        // WAV is a file format, not an encoder, so the value maps to one: signed 16-bit
        // little-endian PCM.
        QCOMPARE(encoder(AudioCodec::wav), "pcm_s16le");
    }

    void attributesOtherPartsRelyOn()
    {
        // Shown in task lines and in the task's text form.
        QCOMPARE(label(TaskStatus::running), QString::fromUtf8("진행 중"));
        QCOMPARE(label(TaskStatus::pending), QString::fromUtf8("대기 중"));
        // What "-preset" is given, and the two ends of the speed scale.
        QCOMPARE(ffmpegName(EncodingPreset::veryslow), "veryslow");
        // Levels start at 1, one above the index: medium has index 5 and level 6, and the ninth
        // preset ends the scale at 9.
        QCOMPARE(speedLevel(EncodingPreset::ultrafast), 1);
        QCOMPARE(speedLevel(EncodingPreset::medium), 6);
        QCOMPARE(speedLevel(EncodingPreset::veryslow), 9);
        QCOMPARE(label(EncodingPreset::medium), QString::fromUtf8("보통"));
        QCOMPARE(displayName(HardwareAccel::none), QString::fromUtf8("없음"));
        // SD is 854 wide so 16:9 stays even-sized.
        QCOMPARE(width(ResolutionPreset::sd), 854);
        // 480 * 16 / 9 is 853.3, and the next even number is the 854 checked above.
        QCOMPARE(height(ResolutionPreset::sd), 480);
        QCOMPARE(width(ResolutionPreset::uhd4k), 3840);
        // Angles count clockwise, so a quarter turn the other way is 360 - 90 = 270.
        QCOMPARE(degrees(RotateAngle::ccw90), 270);
        QCOMPARE(englishLabel(PluginCategory::audioSeparation), "Audio Separation");
    }

    // Each sort key has an ascending option and one ending in "Desc", so four of the eight must
    // report ascending. The names are gathered in enum order, which lets the list be compared as
    // it stands.
    void sortDirections()
    {
        QStringList ascending;
        for (SortOption option : enumValues<SortOption>()) {
            if (isAscending(option))
                ascending << enumName(option);
        }
        QCOMPARE(ascending, (QStringList{"name", "date", "size", "duration"}));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc output comes after the
// class because the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestModelEnums)
#include "tst_model_enums.moc"
