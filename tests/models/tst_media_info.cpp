/*
 * Checks how FFprobe's JSON answer is read into a MediaInfo and how that is written out again as
 * text and JSON. Most slots pass a small JSON text through probe(), or through oneStream() and
 * probeVideo() when a single stream is enough, and compare the resulting fields. The tables mark
 * the line between input that falls back to a default, such as a missing member or an unreadable
 * frame rate, and input of a wrong type that makes the whole read throw. The slots for text forms
 * and milliseconds fill a MediaInfo by hand, so they do not depend on the reader.
 */
#include "base/support/json_read.h"
#include "models/media_info.h"

#include <nlohmann/json.hpp>

#include <QTest>

using namespace std::chrono;

namespace {

// Parses the text and hands it to the reader together with a path. The text must be well-formed,
// because parse() throws on a syntax error before the reader is reached.
MediaInfo probe(const QByteArray &json, const QString &path = QStringLiteral("/media/a.mp4"))
{
    return MediaInfo::fromFFprobeJson(nlohmann::ordered_json::parse(json.toStdString()), path);
}

// One stream of the given type whose other members are given as JSON text without braces.
QByteArray oneStream(const char *type, const QByteArray &members)
{
    // With "width":640 as members, a video stream becomes
    // {"streams":[{"codec_type":"video","width":640}]}. The comma is added only when there are
    // members, since JSON allows none before a closing brace.
    QByteArray stream = QByteArray("{\"codec_type\":\"") + type + "\"";
    if (!members.isEmpty())
        stream += "," + members;
    return "{\"streams\":[" + stream + "}]}";
}

// Returns a copy, because the MediaInfo that holds the stream ends with this call.
VideoStreamInfo probeVideo(const QByteArray &members)
{
    const MediaInfo info = probe(oneStream("video", members));
    // The QTest check macros return from a void function and cannot be used here, so a missing
    // stream ends the whole test program.
    if (!info.video)
        qFatal("the video stream was not read");
    return *info.video;
}

// dump() without an indent writes no spaces or line breaks between members, and ordered_json keeps
// their order, so expected texts can be compared character by character.
QString dump(const nlohmann::ordered_json &json)
{
    return QString::fromStdString(json.dump());
}

// Sets the duration to the microsecond without going through FFprobe's decimal seconds, so
// rounding in the reader cannot affect the slots that use it.
MediaInfo withDuration(microseconds duration)
{
    MediaInfo info;
    info.duration = duration;
    return info;
}

// A typical FFprobe answer for a small MP4: one video, one audio and one subtitle stream, and
// container tags deliberately not in alphabetical order.
const char kSmallMp4[] = R"json({
  "streams": [
    {"index": 0, "codec_name": "h264", "codec_long_name": "H.264 / AVC / MPEG-4 AVC",
     "profile": "High", "codec_type": "video", "width": 1920, "height": 1080, "pix_fmt": "yuv420p",
     "level": 40, "color_range": "tv", "r_frame_rate": "25/1", "avg_frame_rate": "25/1",
     "bit_rate": "4000000", "disposition": {"default": 1}},
    {"index": 1, "codec_name": "aac", "codec_long_name": "AAC (Advanced Audio Coding)", "codec_type": "audio",
     "sample_rate": "48000", "channels": 2, "channel_layout": "stereo", "bit_rate": "128000",
     "disposition": {"default": 1, "forced": 0}, "tags": {"language": "kor", "handler_name": "SoundHandler"}},
    {"index": 2, "codec_name": "mov_text", "codec_type": "subtitle",
     "disposition": {"default": 0, "forced": 1}, "tags": {"language": "eng", "title": "Signs"}}
  ],
  "format": {"filename": "/videos/a.mp4", "nb_streams": 3, "format_name": "mov,mp4,m4a,3gp,3g2,mj2",
             "format_long_name": "QuickTime / MOV", "duration": "5.001900", "size": "2512345",
             "bit_rate": "4018144", "probe_score": 100,
             "tags": {"title": "Trip", "major_brand": "isom", "encoder": "Lavf60.3.100", "track": 3}}
})json";

} // namespace

// QTest calls the private slots as tests and pairs a slot with the one of the same name ending in
// _data. Renaming one of a pair without the other leaves QFETCH without its columns.
class TestMediaInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<QString>("formatLongName");

        // A missing format, a null one and an empty one all give zeros and empty texts. A format
        // of another type is an error, as wrongTypesFail_data() shows.
        QTest::newRow("no format") << QByteArray("{}") << qint64(0) << qint64(0) << qint64(0) << ""
                                   << "";
        QTest::newRow("format null") << QByteArray(R"({"format":null})") << qint64(0) << qint64(0) << qint64(0) << ""
                                     << "";
        QTest::newRow("empty format") << QByteArray(R"({"format":{}})") << qint64(0) << qint64(0) << qint64(0) << ""
                                      << "";
        // 12.3456785 seconds are 12,345,678.5 microseconds, which round up to 12,345,679.
        QTest::newRow("numbers as text, as FFprobe writes them")
            << QByteArray(R"({"format":{"size":"1048576","duration":"12.3456785","bit_rate":"800000",)"
                          R"("format_name":"matroska,webm","format_long_name":"Matroska / WebM"}})")
            << qint64(1'048'576) << qint64(12'345'679) << qint64(800'000) << "matroska,webm"
            << "Matroska / WebM";
        QTest::newRow("numbers as JSON numbers")
            << QByteArray(R"({"format":{"size":1048576,"duration":2.5,"bit_rate":800000}})") << qint64(1'048'576)
            << qint64(2'500'000) << qint64(800'000) << ""
            << "";
        // N/A stands where FFprobe knows no value and is read as zero, so zero in these fields can
        // also mean unknown.
        QTest::newRow("N/A everywhere") << QByteArray(R"({"format":{"size":"N/A","duration":"N/A","bit_rate":"N/A"}})")
                                        << qint64(0) << qint64(0) << qint64(0) << ""
                                        << "";
        // 2.5 microseconds become 3; rounding to even would give 2.
        QTest::newRow("half a microsecond rounds up, not to even")
            << QByteArray(R"({"format":{"duration":"0.0000025"}})") << qint64(0) << qint64(3) << qint64(0) << ""
            << "";
        // 7200.0000005 seconds are 7,200,000,000.5 microseconds, rounded up to the last digit
        // shown. Single precision would lose these digits at two hours.
        QTest::newRow("long duration keeps its microseconds") << QByteArray(R"({"format":{"duration":"7200.0000005"}})")
                                                              << qint64(0) << qint64(7'200'000'001) << qint64(0) << ""
                                                              << "";
        QTest::newRow("exponent notation")
            << QByteArray(R"({"format":{"duration":"3.5e-6"}})") << qint64(0) << qint64(4) << qint64(0) << ""
            << "";
        // A fraction is refused rather than cut to 12, both as text and as a JSON number, and the
        // field stays 0.
        QTest::newRow("fractional size is not an integer")
            << QByteArray(R"({"format":{"size":"12.5","bit_rate":12.5}})") << qint64(0) << qint64(0) << qint64(0) << ""
            << "";
        // 9,000,000,000 is above 4,294,967,295, the largest unsigned 32-bit value, so the bitrate
        // has to stay 64 bits wide from text to field.
        QTest::newRow("bitrate past 32 bits") << QByteArray(R"({"format":{"bit_rate":"9000000000"}})") << qint64(0)
                                              << qint64(0) << qint64(9'000'000'000) << ""
                                              << "";
    }

    void formatFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, fileSize);
        QFETCH(qint64, durationUs);
        QFETCH(qint64, bitrate);
        QFETCH(QString, formatName);
        QFETCH(QString, formatLongName);

        const MediaInfo info = probe(json);
        QCOMPARE(info.fileSize, fileSize);
        // count() is compared with microseconds, so the duration must keep that unit for the table
        // to hold.
        QCOMPARE(info.duration.count(), durationUs);
        QCOMPARE(info.bitrate, bitrate);
        QCOMPARE(info.formatName, formatName);
        QCOMPARE(info.formatLongName, formatLongName);
    }

    void emptyOutputHasNothing()
    {
        const MediaInfo info = probe("{}");
        QVERIFY(!info.video);
        QVERIFY(info.audioStreams.isEmpty());
        QVERIFY(info.subtitleStreams.isEmpty());
        QVERIFY(!info.hasAudio());
        QVERIFY(info.metadata.isEmpty());
        QVERIFY(info.chapters.isEmpty());
        // A missing score is kept apart from a score of 0 by an empty optional, unlike size,
        // duration and bitrate, which fall back to 0.
        QCOMPARE(info.probeScore, std::nullopt);
        QCOMPARE(probe(R"({"format":{"probe_score":100}})").probeScore, 100);
    }

    void fileNameIsTheLastSegment_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("posix") << "/home/user/Videos/trip.mov"
                               << "trip.mov";
#ifdef Q_OS_WIN
        // Windows accepts both separators, so the name starts after the last of either kind. The
        // rows differ by platform because the same path yields a different name on each.
        QTest::newRow("windows") << "C:\\Users\\user\\Videos\\trip.mov"
                                 << "trip.mov";
        QTest::newRow("mixed separators") << "C:\\Users/user\\clip.final.mkv"
                                          << "clip.final.mkv";
#else
        // A backslash is an ordinary character of a Linux file name.
        QTest::newRow("backslash in a name") << "/home/user/a\\b.mov"
                                             << "a\\b.mov";
        QTest::newRow("only a slash separates") << "C:\\Users/user\\clip.final.mkv"
                                                << "user\\clip.final.mkv";
#endif
        QTest::newRow("bare name") << "a.mp4"
                                   << "a.mp4";
        QTest::newRow("korean and spaces") << QString::fromUtf8("/영상/여행 1.mp4") << QString::fromUtf8("여행 1.mp4");
    }

    void fileNameIsTheLastSegment()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        // The JSON is empty, so the name can come only from the path given by the caller, and that
        // path must be kept unchanged.
        const MediaInfo info = probe("{}", path);
        QCOMPARE(info.filePath, path);
        QCOMPARE(info.fileName, fileName);
    }

    void streamSelection()
    {
        // Of two video streams the first is kept and the second, here a small mjpeg picture, is
        // dropped, while audio and subtitle streams are all collected. Streams of other types are
        // skipped, and so are those whose codec_type is a number or missing; neither makes the
        // read fail.
        const MediaInfo info = probe(R"({"streams":[
            {"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080},
            {"index":1,"codec_type":"audio","codec_name":"aac"},
            {"index":2,"codec_type":"video","codec_name":"mjpeg","width":600,"height":600},
            {"index":3,"codec_type":"attachment","codec_name":"ttf"},
            {"index":4,"codec_type":"subtitle","codec_name":"ass"},
            {"index":5,"codec_type":"data"},
            {"index":6,"codec_type":42},
            {"index":7},
            {"index":8,"codec_type":"audio","codec_name":"ac3"},
            {"index":9,"codec_type":"subtitle","codec_name":"subrip"}
        ]})");
        QVERIFY(info.video);
        QCOMPARE(info.video->index, 0);
        QCOMPARE(info.video->codecName, "h264");
        QCOMPARE(info.video->resolution(), "1920x1080");
        // The sizes are checked before the elements, because indexing a QList out of range is not
        // allowed.
        QCOMPARE(info.audioStreams.size(), 2);
        // index is the stream's number in the file, not its place in the list: the two audio
        // streams at places 0 and 1 have indexes 1 and 8.
        QCOMPARE(info.audioStreams[0].index, 1);
        QCOMPARE(info.audioStreams[1].codecName, "ac3");
        QCOMPARE(info.subtitleStreams.size(), 2);
        QCOMPARE(info.subtitleStreams[0].index, 4);
        QCOMPARE(info.subtitleStreams[1].index, 9);
        QVERIFY(info.hasAudio());
    }

    void frameRate_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<double>("frameRate");

        QTest::newRow("25/1") << QByteArray(R"("r_frame_rate":"25/1")") << 25.0;
        QTest::newRow("ntsc") << QByteArray(R"("r_frame_rate":"30000/1001")") << 29.97002997002997;
        // A zero or negative divisor gives 0.0, which stands for an unknown rate, instead of
        // infinity, NaN or a negative rate.
        QTest::newRow("0/0 is unknown") << QByteArray(R"("r_frame_rate":"0/0")") << 0.0;
        QTest::newRow("negative divisor") << QByteArray(R"("r_frame_rate":"25/-1")") << 0.0;
        QTest::newRow("avg when r is missing") << QByteArray(R"("avg_frame_rate":"24000/1001")") << 23.976023976023978;
        // r_frame_rate comes first whenever it is present. The next row shows that even an
        // unusable 0/0 counts as present, so avg_frame_rate steps in only when the other member is
        // missing.
        QTest::newRow("r wins over avg") << QByteArray(R"("r_frame_rate":"30/1","avg_frame_rate":"24000/1001")")
                                         << 30.0;
        QTest::newRow("r of 0/0 does not fall back to avg")
            << QByteArray(R"("r_frame_rate":"0/0","avg_frame_rate":"25/1")") << 0.0;
        QTest::newRow("JSON real") << QByteArray(R"("r_frame_rate":29.97)") << 29.97;
        QTest::newRow("JSON integer") << QByteArray(R"("r_frame_rate":50)") << 50.0;
        QTest::newRow("plain decimal text") << QByteArray(R"("r_frame_rate":"23.976")") << 23.976;
        QTest::newRow("garbage text") << QByteArray(R"("r_frame_rate":"fast")") << 0.0;
        // The two halves are treated differently: an unreadable numerator gives 0, while an
        // unreadable divisor counts as 1, so 50/x gives 50.
        QTest::newRow("unparsable numerator") << QByteArray(R"("r_frame_rate":"x/2")") << 0.0;
        QTest::newRow("unparsable divisor counts as 1") << QByteArray(R"("r_frame_rate":"50/x")") << 50.0;
        // A wrong JSON type counts as unknown here and does not throw, unlike the width or level
        // of the same stream.
        QTest::newRow("boolean") << QByteArray(R"("r_frame_rate":true)") << 0.0;
        QTest::newRow("list") << QByteArray(R"("r_frame_rate":[25,1])") << 0.0;
        QTest::newRow("neither") << QByteArray() << 0.0;
    }

    void frameRate()
    {
        QFETCH(QByteArray, members);
        QFETCH(double, frameRate);
        const double actual = probeVideo(members).frameRate;
        // A fixed tolerance is used because quotients such as 30000/1001 have no exact binary
        // form, and it works for the rows that expect zero too. On failure the rate is printed
        // with 17 digits, enough to identify the double exactly.
        QVERIFY2(qAbs(actual - frameRate) < 1e-9, qPrintable(QString::number(actual, 'g', 17)));
    }

    void hdr_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("isHdr");

        // The transfer name is matched without regard to case, and a PQ or HLG transfer is enough
        // on its own.
        QTest::newRow("pq, upper case") << QByteArray(R"("color_transfer":"SMPTE2084")") << true;
        QTest::newRow("pq") << QByteArray(R"("color_transfer":"smpte2084")") << true;
        QTest::newRow("hlg") << QByteArray(R"("color_transfer":"arib-std-b67")") << true;
        QTest::newRow("bt2020 primaries") << QByteArray(R"("color_primaries":"bt2020")") << true;
        // BT.2020 primaries decide the matter even next to an SDR transfer, so either of the two
        // members can make a stream HDR.
        QTest::newRow("bt2020 primaries, sdr transfer")
            << QByteArray(R"("color_transfer":"bt709","color_primaries":"BT2020")") << true;
        QTest::newRow("bt709 primaries") << QByteArray(R"("color_primaries":"bt709")") << false;
        QTest::newRow("bt709 everything")
            << QByteArray(R"("color_space":"bt709","color_transfer":"bt709","color_primaries":"bt709")") << false;
        // The colour matrix has no say, even when it names bt2020.
        QTest::newRow("bt2020 matrix alone") << QByteArray(R"("color_space":"bt2020nc")") << false;
        // The transfer has to be one of the HDR curves; a name that merely contains bt2020 does
        // not count, although bt2020 as primaries does.
        QTest::newRow("10-bit bt2020 transfer is not pq") << QByteArray(R"("color_transfer":"bt2020-10")") << false;
        QTest::newRow("nothing said") << QByteArray() << false;
    }

    void hdr()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, isHdr);
        QCOMPARE(probeVideo(members).isHdr, isHdr);
    }

    void rotation_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<int>("rotation");

        // Rotation from side data is stored without its sign: -90 gives 90, and both 180 and -180
        // give 180.
        QTest::newRow("side data -90") << QByteArray(R"("side_data_list":[{"rotation":-90}])") << 90;
        QTest::newRow("side data 180") << QByteArray(R"("side_data_list":[{"rotation":180}])") << 180;
        // -270.9 loses its fraction as well as its sign and gives 270, where rounding would give
        // 271.
        QTest::newRow("side data fraction truncates") << QByteArray(R"("side_data_list":[{"rotation":-270.9}])") << 270;
        // The rotate tag keeps its sign, so code that reads the field has to cope with negative
        // angles as well.
        QTest::newRow("tag -90 keeps its sign") << QByteArray(R"("tags":{"rotate":"-90"})") << -90;
        QTest::newRow("tag as a number") << QByteArray(R"("tags":{"rotate":90})") << 90;
        QTest::newRow("tag not a number") << QByteArray(R"("tags":{"rotate":"left"})") << 0;
        // The tag says 180, but side data with a rotation is used first and the tag is then
        // ignored.
        QTest::newRow("side data preferred over tag")
            << QByteArray(R"("side_data_list":[{"rotation":-90}],"tags":{"rotate":"180"})") << 90;
        // The search passes over an object without rotation, an entry that is not an object and a
        // null rotation, and takes the value of the fourth entry.
        QTest::newRow("entries without rotation are skipped")
            << QByteArray(R"("side_data_list":[{"side_data_type":"Mastering display metadata"},)"
                          R"("not an object",{"rotation":null},{"side_data_type":"Display Matrix","rotation":-180}])")
            << 180;
        QTest::newRow("side data without rotation falls back to the tag")
            << QByteArray(R"("side_data_list":[{"side_data_type":"CPB properties"}],"tags":{"rotate":"270"})") << 270;
        // An object in place of the list is treated as no side data, so the tag is used. A streams
        // member of the wrong kind is an error instead.
        QTest::newRow("side data that is not a list is ignored")
            << QByteArray(R"("side_data_list":{"rotation":-90},"tags":{"rotate":"90"})") << 90;
        QTest::newRow("none") << QByteArray() << 0;
    }

    void rotation()
    {
        QFETCH(QByteArray, members);
        QFETCH(int, rotation);
        QCOMPARE(probeVideo(members).rotation, rotation);
    }

    void audioFields()
    {
        // The raw string has its own delimiter because "ATSC A/52A (AC-3)" contains a closing
        // parenthesis followed by a quote, which would end a plain raw string early.
        const MediaInfo info = probe(R"json({"streams":[
            {"index":1,"codec_type":"audio","codec_name":"ac3","codec_long_name":"ATSC A/52A (AC-3)",
             "sample_rate":"48000","channels":6,"channel_layout":"5.1(side)","bit_rate":"384000",
             "bits_per_sample":0,"tags":{"language":"kor","title":"Director commentary"},
             "disposition":{"default":1,"forced":0}},
            {"codec_type":"audio","sample_rate":44100}
        ]})json");
        QCOMPARE(info.audioStreams.size(), 2);
        const AudioStreamInfo &full = info.audioStreams[0];
        QCOMPARE(full.index, 1);
        QCOMPARE(full.codecName, "ac3");
        QCOMPARE(full.codecLongName, "ATSC A/52A (AC-3)");
        // The rate arrives as text here and as a number in the second stream, and both forms must
        // be read. The channel count has no such freedom: as text it fails the read.
        QCOMPARE(full.sampleRate, 48000);
        QCOMPARE(full.channels, 6);
        QCOMPARE(full.channelLayout, "5.1(side)");
        QCOMPARE(full.bitrate, 384000);
        QCOMPARE(full.bitsPerSample, 0); // present, even though zero
        QCOMPARE(full.language, "kor");
        QCOMPARE(full.title, "Director commentary");
        QVERIFY(full.isDefault);

        // Shows what a stream with almost no members becomes: texts are empty and counts are 0,
        // while bits per sample, language and title are empty optionals. An index of 0 may
        // therefore also mean that none was given.
        const AudioStreamInfo &bare = info.audioStreams[1];
        QCOMPARE(bare.index, 0);
        QCOMPARE(bare.codecName, "");
        QCOMPARE(bare.sampleRate, 44100);
        QCOMPARE(bare.channels, 0);
        QCOMPARE(bare.channelLayout, "");
        QCOMPARE(bare.bitrate, 0);
        QCOMPARE(bare.bitsPerSample, std::nullopt);
        QCOMPARE(bare.language, std::nullopt);
        QCOMPARE(bare.title, std::nullopt);
        QVERIFY(!bare.isDefault);
    }

    void dispositionFlags_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("isForced");

        QTest::newRow("both set") << QByteArray(R"("disposition":{"default":1,"forced":1})") << true << true;
        QTest::newRow("both clear") << QByteArray(R"("disposition":{"default":0,"forced":0})") << false << false;
        QTest::newRow("forced only") << QByteArray(R"("disposition":{"default":0,"forced":1})") << false << true;
        // Only the JSON integer 1 sets a flag. The text "1", true and 2 leave it clear, and none
        // of them makes the read fail.
        QTest::newRow("text 1 is not 1") << QByteArray(R"("disposition":{"default":"1","forced":"1"})") << false
                                         << false;
        QTest::newRow("true is not 1") << QByteArray(R"("disposition":{"default":true,"forced":true})") << false
                                       << false;
        QTest::newRow("2 is not 1") << QByteArray(R"("disposition":{"default":2})") << false << false;
        QTest::newRow("empty") << QByteArray(R"("disposition":{})") << false << false;
        QTest::newRow("missing") << QByteArray() << false << false;
    }

    void dispositionFlags()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(bool, isDefault);
        QFETCH(bool, isForced);

        // The same disposition goes through an audio and a subtitle stream, because each kind
        // fills its own struct. The forced flag is compared for subtitles only.
        const MediaInfo audio = probe(oneStream("audio", disposition));
        QCOMPARE(audio.audioStreams.size(), 1);
        QCOMPARE(audio.audioStreams[0].isDefault, isDefault);

        const MediaInfo subtitle = probe(oneStream("subtitle", disposition));
        QCOMPARE(subtitle.subtitleStreams.size(), 1);
        QCOMPARE(subtitle.subtitleStreams[0].isDefault, isDefault);
        QCOMPARE(subtitle.subtitleStreams[0].isForced, isForced);
    }

    void subtitleFields()
    {
        const MediaInfo info = probe(oneStream(
            "subtitle", R"("index":3,"codec_name":"subrip","tags":{"language":"eng","title":"Signs & songs"})"));
        // value(0) gives a default-made stream when the list is empty, so a lost stream shows up
        // as a failed comparison and not as an invalid access. It returns by value, and the const
        // reference keeps that temporary alive to the end of the slot.
        const SubtitleStreamInfo &subtitle = info.subtitleStreams.value(0);
        QCOMPARE(subtitle.index, 3);
        QCOMPARE(subtitle.codecName, "subrip");
        QCOMPARE(subtitle.language, "eng");
        QCOMPARE(subtitle.title, "Signs & songs");

        const MediaInfo untagged = probe(oneStream("subtitle", R"("codec_name":"ass")"));
        QCOMPARE(untagged.subtitleStreams.value(0).language, std::nullopt);
        QCOMPARE(untagged.subtitleStreams.value(0).title, std::nullopt);
    }

    void chapters_data()
    {
        QTest::addColumn<QByteArray>("chapter");
        QTest::addColumn<qint64>("startUs");
        QTest::addColumn<qint64>("endUs");

        // Start and end are counts of the time base: 1500 times 1/1000 second is 1.5 seconds, or
        // 1,500,000 microseconds.
        QTest::newRow("milliseconds") << QByteArray(R"({"time_base":"1/1000","start":1500,"end":3000})")
                                      << qint64(1'500'000) << qint64(3'000'000);
        // Without a time base the counts are taken as nanoseconds, so 1,500,000,000 is again 1.5
        // seconds.
        QTest::newRow("nanoseconds when no time base")
            << QByteArray(R"({"start":1500000000,"end":3000000000})") << qint64(1'500'000) << qint64(3'000'000);
        // 24000 / 48000 is half a second and 72000 / 48000 is one and a half.
        QTest::newRow("audio sample clock") << QByteArray(R"({"time_base":"1/48000","start":24000,"end":72000})")
                                            << qint64(500'000) << qint64(1'500'000);
        // 333,333.3 goes down and 666,666.7 goes up; cutting the fraction off would give 666,666
        // for the end.
        QTest::newRow("thirds round to the nearest microsecond")
            << QByteArray(R"({"time_base":"1/3","start":1,"end":2})") << qint64(333'333) << qint64(666'667);
        // A time base without a slash is read as a plain decimal number of seconds, so 3 times 0.5
        // gives 1.5 seconds.
        QTest::newRow("time base without a slash")
            << QByteArray(R"({"time_base":"0.5","start":3,"end":5})") << qint64(1'500'000) << qint64(2'500'000);
        // Unreadable text without a slash counts as one second. With a slash, an unreadable half
        // makes the read fail, as the time base rows in wrongTypesFail_data() show.
        QTest::newRow("unparsable time base without a slash is 1")
            << QByteArray(R"({"time_base":"seconds","start":2,"end":4})") << qint64(2'000'000) << qint64(4'000'000);
        QTest::newRow("time base as a number")
            << QByteArray(R"({"time_base":0.001,"start":250,"end":750})") << qint64(250'000) << qint64(750'000);
        // A count may have a fraction, and it is kept: 1500.5 thousandths of a second are
        // 1,500,500 microseconds.
        QTest::newRow("real start") << QByteArray(R"({"time_base":"1/1000","start":1500.5,"end":3000})")
                                    << qint64(1'500'500) << qint64(3'000'000);
        QTest::newRow("missing start and end") << QByteArray(R"({"time_base":"1/1000"})") << qint64(0) << qint64(0);
    }

    void chapters()
    {
        QFETCH(QByteArray, chapter);
        QFETCH(qint64, startUs);
        QFETCH(qint64, endUs);
        const MediaInfo info = probe(R"({"chapters":[)" + chapter + "]}");
        // The chapter must still be there when its start and end are missing; it then spans zero
        // to zero.
        QCOMPARE(info.chapters.size(), 1);
        QCOMPARE(info.chapters[0].start.count(), startUs);
        QCOMPARE(info.chapters[0].end.count(), endUs);
    }

    void chapterIdsAndTitles()
    {
        // The ids start at 7 so that they cannot be mistaken for positions in the list. The second
        // chapter has no tags, which must give an empty title and not an empty text.
        const MediaInfo info = probe(R"({"chapters":[
            {"id":7,"time_base":"1/1000","start":0,"end":1000,"tags":{"title":"Intro"}},
            {"id":8,"time_base":"1/1000","start":1000,"end":2000}
        ]})");
        QCOMPARE(info.chapters.size(), 2);
        QCOMPARE(info.chapters[0].id, 7);
        QCOMPARE(info.chapters[0].title, "Intro");
        QCOMPARE(info.chapters[1].id, 8);
        QCOMPARE(info.chapters[1].title, std::nullopt);
    }

    // A value of the wrong JSON type where a type is required fails the whole read.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("format_name a number") << QByteArray(R"({"format":{"format_name":42}})");
        QTest::newRow("format_long_name a list") << QByteArray(R"({"format":{"format_long_name":["a"]}})");
        // 100.0 has the value of an integer, but the JSON parser keeps it as a real number, and
        // that is already the wrong type for the score.
        QTest::newRow("probe_score a real") << QByteArray(R"({"format":{"probe_score":100.0}})");
        QTest::newRow("probe_score text") << QByteArray(R"({"format":{"probe_score":"100"}})");
        QTest::newRow("format tags not an object") << QByteArray(R"({"format":{"tags":["title"]}})");
        QTest::newRow("format not an object") << QByteArray(R"({"format":"mp4"})");
        QTest::newRow("streams not a list") << QByteArray(R"({"streams":{"codec_type":"video"}})");
        QTest::newRow("a stream not an object") << QByteArray(R"({"streams":["video"]})");
        QTest::newRow("chapters not a list") << QByteArray(R"({"chapters":"none"})");
        QTest::newRow("stream index a string") << oneStream("audio", R"("index":"1")");
        // Width must be a JSON number, although bitrates and sample rates are accepted as text.
        QTest::newRow("video width text") << oneStream("video", R"("width":"1920")");
        QTest::newRow("video codec_name a number") << oneStream("video", R"("codec_name":27)");
        QTest::newRow("video level a real") << oneStream("video", R"("level":4.1)");
        QTest::newRow("video pix_fmt a number") << oneStream("video", R"("pix_fmt":0)");
        // A rotation given as text stops the read, while a null rotation is merely passed over.
        // The rotate tag may be text.
        QTest::newRow("rotation text") << oneStream("video", R"("side_data_list":[{"rotation":"-90"}])");
        QTest::newRow("audio channels text") << oneStream("audio", R"("channels":"2")");
        QTest::newRow("audio bits_per_sample a real") << oneStream("audio", R"("bits_per_sample":16.0)");
        QTest::newRow("audio tags not an object") << oneStream("audio", R"("tags":"kor")");
        QTest::newRow("subtitle language a number") << oneStream("subtitle", R"("tags":{"language":1})");
        QTest::newRow("chapter start text") << QByteArray(R"({"chapters":[{"time_base":"1/1000","start":"1500"}]})");
        QTest::newRow("chapter id text") << QByteArray(R"({"chapters":[{"id":"0"}]})");
        // An unreadable numerator is an error for a chapter's time base but gives an unknown rate
        // for a video stream, so the two kinds of fraction follow different rules.
        QTest::newRow("chapter time base numerator") << QByteArray(R"({"chapters":[{"time_base":"x/1000"}]})");
        QTest::newRow("chapter time base divisor") << QByteArray(R"({"chapters":[{"time_base":"1/ms"}]})");
        QTest::newRow("chapter time base empty divisor") << QByteArray(R"({"chapters":[{"time_base":"1/"}]})");
        // The streams before the bad one were fine, yet the caller gets no partial result.
        QTest::newRow("bad last stream after good ones")
            << QByteArray(R"({"streams":[{"codec_type":"video","width":640},{"codec_type":"audio"},)"
                          R"({"codec_type":"subtitle","codec_name":false}]})");
    }

    void wrongTypesFail()
    {
        QFETCH(QByteArray, json);
        // The check passes only when JsonTypeError, or a type derived from it, is thrown; a normal
        // return or another exception fails the row.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, probe(json));
    }

    void durationString_data()
    {
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << qint64(0) << "00:00";
        // 59.9 seconds show as 59, so the text does not run ahead of the real length. The row just
        // under an hour stays at 59:59 for the same reason.
        QTest::newRow("fraction dropped") << qint64(59'900'000) << "00:59";
        QTest::newRow("minutes") << qint64(187'000'000) << "03:07";
        QTest::newRow("just under an hour") << qint64(3'599'999'999) << "59:59";
        // The hour part appears from 3600 seconds on; below that the text has two parts.
        QTest::newRow("one hour") << qint64(3'600'000'000) << "01:00:00";
        // 3723 seconds are 3600 + 2 * 60 + 3.
        QTest::newRow("hours minutes seconds") << qint64(3'723'000'000) << "01:02:03";
        // Hours do not wrap into days, and two digits are their minimum width, not a limit.
        QTest::newRow("hundred hours") << qint64(360'000'000'000) << "100:00:00";
    }

    void durationString()
    {
        QFETCH(qint64, durationUs);
        QFETCH(QString, text);
        QCOMPARE(withDuration(microseconds(durationUs)).durationString(), text);
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<int>("audioStreams");
        QTest::addColumn<QString>("text");

        QTest::newRow("video and audio")
            << "a.mp4" << true << 1 << "MediaInfo(file: a.mp4, duration: 00:05, video: 1920x1080, audio: 1 streams)";
        QTest::newRow("audio only") << "song.flac" << false << 2
                                    << "MediaInfo(file: song.flac, duration: 00:05, video: none, audio: 2 streams)";
        QTest::newRow("nothing") << "x.bin" << false << 0
                                 << "MediaInfo(file: x.bin, duration: 00:05, video: none, audio: 0 streams)";
        // Percent signs in a name are text, not placeholders.
        QTest::newRow("percent signs in the name")
            << "50%1 off %4.mp4" << true << 3
            << "MediaInfo(file: 50%1 off %4.mp4, duration: 00:05, video: 1920x1080, audio: 3 streams)";
    }

    void textForm()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, hasVideo);
        QFETCH(int, audioStreams);
        QFETCH(QString, text);

        // The fields are set directly, since the text form depends just on name, duration, video
        // size and the number of audio streams.
        MediaInfo info = withDuration(seconds(5));
        info.fileName = fileName;
        if (hasVideo) {
            // The optional needs a value before its members can be reached through the arrow.
            info.video = VideoStreamInfo{};
            info.video->width = 1920;
            info.video->height = 1080;
        }
        // Default-made streams are enough, because the text gives their number and none of their
        // fields.
        for (int i = 0; i < audioStreams; ++i)
            info.audioStreams.append(AudioStreamInfo{});
        QCOMPARE(info.toString(), text);
    }

    void metadataKeepsTagOrderAndTextForms()
    {
        const MediaInfo info = probe(kSmallMp4);
        // The pairs follow the order of the tags in kSmallMp4, where an alphabetical list would
        // start with encoder. The track tag is a JSON number there and is expected as the text 3.
        const MetadataTags expected{{"title", "Trip"},
                                    {"major_brand", "isom"},
                                    {"encoder", "Lavf60.3.100"},
                                    {"track", "3"}};
        QCOMPARE(info.metadata, expected);
    }

    void jsonForm()
    {
        // The path matches the one inside the JSON, but file_path is taken from this argument.
        const MediaInfo info = probe(kSmallMp4, QStringLiteral("/videos/a.mp4"));
        // The expected text shows several conversions at once: 5.001900 seconds are cut to 5001
        // ms, numbers given as text come out as JSON numbers, and the track tag comes out as text.
        // Members that FFprobe did not give, such as color_space or the audio title, are written
        // as null and not left out. Chapters do not appear in this form.
        QCOMPARE(
            dump(info.toJson()),
            QString::fromLatin1(
                R"({"file_path":"/videos/a.mp4","file_name":"a.mp4","file_size":2512345,"duration_ms":5001,)"
                R"("bitrate":4018144,"format_name":"mov,mp4,m4a,3gp,3g2,mj2",)"
                R"("format_long_name":"QuickTime / MOV",)"
                R"("video":{"index":0,"codec":"h264","codec_long_name":"H.264 / AVC / MPEG-4 AVC",)"
                R"("width":1920,"height":1080,"frame_rate":25.0,"bitrate":4000000,"pixel_format":"yuv420p",)"
                R"("color_space":null,"color_range":"tv","profile":"High","level":40,"is_hdr":false,"rotation":0},)"
                R"json("audio_streams":[{"index":1,"codec":"aac","codec_long_name":"AAC (Advanced Audio Coding)",)json"
                R"("sample_rate":48000,"channels":2,"channel_layout":"stereo","bitrate":128000,)"
                R"("bits_per_sample":null,"language":"kor","title":null,"is_default":true}],)"
                R"("subtitle_streams":[{"index":2,"codec":"mov_text","language":"eng","title":"Signs",)"
                R"("is_default":false,"is_forced":true}],)"
                R"("metadata":{"title":"Trip","major_brand":"isom","encoder":"Lavf60.3.100","track":"3"},)"
                R"("probe_score":100})"));
    }

    void jsonFormOfEmptyInfo()
    {
        // The set of keys stays the same for an empty file description: a missing video or score
        // is null, while lists and tags are empty containers. A consumer can thus rely on the keys
        // being there.
        QCOMPARE(dump(probe("{}", QStringLiteral("/in/x.ts")).toJson()),
                 QString::fromLatin1(R"({"file_path":"/in/x.ts","file_name":"x.ts","file_size":0,"duration_ms":0,)"
                                     R"("bitrate":0,"format_name":"","format_long_name":"","video":null,)"
                                     R"("audio_streams":[],"subtitle_streams":[],"metadata":{},"probe_score":null})"));
    }

    void jsonDurationTruncatesToMilliseconds_data()
    {
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<qint64>("durationMs");
        QTest::newRow("just under a millisecond") << qint64(999) << qint64(0);
        // 1,999,999 microseconds are 1999.999 ms and come out as 1999. The reader rounds to the
        // nearest microsecond, but this output cuts off, so the two steps must not be given the
        // same rule.
        QTest::newRow("no rounding up") << qint64(1'999'999) << qint64(1'999);
        QTest::newRow("exact") << qint64(90'000'000) << qint64(90'000);
    }

    void jsonDurationTruncatesToMilliseconds()
    {
        QFETCH(qint64, durationUs);
        QFETCH(qint64, durationMs);
        QCOMPARE(withDuration(microseconds(durationUs)).toJson()["duration_ms"].get<qint64>(), durationMs);
    }
};

QTEST_GUILESS_MAIN(TestMediaInfo)
#include "tst_media_info.moc"
