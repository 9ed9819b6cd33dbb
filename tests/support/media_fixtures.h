#pragma once

#include <QString>
#include <QStringList>

// Small media files made at test time by the installed ffmpeg, in a folder the test owns.
// Each maker returns the file's absolute path and fails the calling test (via qFatal) when
// ffmpeg cannot make it, since every later assertion would be meaningless.
class MediaFixtures final
{
public:
    explicit MediaFixtures(QString folder);

    // testsrc2 video (320x240, 10 fps) with a sine audio track, H.264/AAC in MP4.
    QString videoWithAudio(const QString &name = QStringLiteral("video.mp4"), double seconds = 2.0);
    // testsrc2 video of the given size ("640x360") and frame rate, with a stereo 48 kHz sine
    // track: H.264/AAC in MP4, for files that differ from videoWithAudio's.
    QString sizedClip(const QString &name, double seconds, const QString &size, int rate);
    // 160x120 testsrc2 at 25 fps with a keyframe exactly every `gop` frames (no scene-cut
    // keyframes) and a sine track; the container follows the name (.mp4, .ts, .mkv).
    QString keyframeClip(const QString &name, double seconds, int gop, int rate = 25);
    // The smallest clip every encoder takes (SVT-AV1 needs 64x64): 10 fps, H.264/AAC in MP4.
    QString tiny(const QString &name = QStringLiteral("tiny.mp4"), double seconds = 1.0);
    // An MP3 with an embedded cover picture (an attached-picture video stream).
    QString mp3WithCover(const QString &name = QStringLiteral("cover.mp3"));
    // An MP4 whose index promises more than its data holds, as an interrupted download leaves.
    QString cutShort(const QString &name = QStringLiteral("cut.mp4"), double promised = 6.0, double kept = 0.4);
    // AAC audio only.
    QString audioOnly(const QString &name = QStringLiteral("audio.m4a"), double seconds = 2.0);
    // Two video streams and one audio stream.
    QString twoVideoStreams(const QString &name = QStringLiteral("two_video.mkv"));
    // Three chapters of one second each.
    QString withChapters(const QString &name = QStringLiteral("chapters.mkv"));
    // Video tagged to be shown rotated by 90 degrees.
    QString rotated(const QString &name = QStringLiteral("rotated.mp4"));
    // Full-HD-ish noise that compresses badly: plain CRF output is many megabytes.
    QString grainy(const QString &name = QStringLiteral("grainy.mp4"), double seconds = 8.0);
    // Twenty seconds of small-framed noise, for tests that stop work while it runs: a slow
    // re-encode of it (x265 "slow") takes many seconds, yet writes its first bytes at once,
    // where the same encode of a 720p frame needs seconds before its first packet.
    QString slowToEncode(const QString &name = QStringLiteral("long.mp4"));
    // Six seconds of 320x240 noise whose frame rate changes (30, then 10, then 60 fps) as a
    // phone records it, with noise for sound: H.264/AAC in MP4.
    QString variableRate(const QString &name = QStringLiteral("variable.mp4"));
    // Six seconds of 320x240 noise at 25 fps starting half a second after its sound, the
    // longer sound cut by -shortest: H.264/Opus in Matroska.
    QString lateVideo(const QString &name = QStringLiteral("late.mkv"));
    // A text file with a media extension.
    QString textAsMp4(const QString &name = QStringLiteral("not_media.mp4"));
    // Bytes without any pattern a demuxer knows, as a damaged download leaves: unreadable.
    QString noise(const QString &name = QStringLiteral("broken.mp4"), qsizetype bytes = 5 * 1024);
    QString zeroByte(const QString &name = QStringLiteral("empty.mp4"));

    // Names a file system accepts but a careless command line does not.
    static QStringList awkwardNames();

    const QString &folder() const { return m_folder; }

private:
    QString path(const QString &name) const;
    QString noisyClip(const QString &name, double seconds, const QString &size);
    void ffmpeg(const QStringList &arguments) const;

    QString m_folder;
    QString m_ffmpeg; // found once, so tests may change PATH afterwards
};
