/*
 * Pins four answers for each container listed: whether it takes video, whether it takes audio, and
 * the default codec for each. The table holds one row per container, and one slot puts the row's
 * container to the four functions.
 */
#include "models/format_rules.h"

#include <QTest>

// What each container takes and is filled with when only the container is chosen. The convert
// page and the command-line tool both rest on these answers.
class TestFormatRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows are written by hand, so a new container is not covered until it gets a row here.
    void containers_data()
    {
        QTest::addColumn<ContainerFormat>("format");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<AudioCodec>("audioCodec");
        QTest::addColumn<VideoCodec>("videoCodec");
        QTest::newRow("mp4") << ContainerFormat::mp4 << true << true << AudioCodec::aac << VideoCodec::h264;
        QTest::newRow("mkv") << ContainerFormat::mkv << true << true << AudioCodec::aac << VideoCodec::h264;
        // WebM is the one row with its own default video codec; the others expect h264.
        QTest::newRow("webm") << ContainerFormat::webm << true << true << AudioCodec::opus << VideoCodec::vp9;
        QTest::newRow("mov") << ContainerFormat::mov << true << true << AudioCodec::aac << VideoCodec::h264;
        // GIF takes no audio yet still answers aac, and the audio-only rows below still answer
        // h264. A default codec therefore does not mean that the container takes such a stream;
        // ask takesVideo or takesAudio for that.
        QTest::newRow("gif") << ContainerFormat::gif << true << false << AudioCodec::aac << VideoCodec::h264;
        QTest::newRow("mp3") << ContainerFormat::mp3 << false << true << AudioCodec::mp3 << VideoCodec::h264;
        QTest::newRow("m4a") << ContainerFormat::m4a << false << true << AudioCodec::aac << VideoCodec::h264;
        QTest::newRow("flac") << ContainerFormat::flac << false << true << AudioCodec::flac << VideoCodec::h264;
        QTest::newRow("wav") << ContainerFormat::wav << false << true << AudioCodec::wav << VideoCodec::h264;
        QTest::newRow("ogg") << ContainerFormat::ogg << false << true << AudioCodec::vorbis << VideoCodec::h264;
    }

    void containers()
    {
        QFETCH(ContainerFormat, format);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(AudioCodec, audioCodec);
        QFETCH(VideoCodec, videoCodec);
        QCOMPARE(quorvel::takesVideo(format), video);
        QCOMPARE(quorvel::takesAudio(format), audio);
        QCOMPARE(quorvel::defaultAudioCodec(format), audioCodec);
        QCOMPARE(quorvel::defaultVideoCodec(format), videoCodec);
    }
};

QTEST_GUILESS_MAIN(TestFormatRules)
#include "tst_format_rules.moc"
