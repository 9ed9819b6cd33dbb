/*
 * Builds test media by running the ffmpeg binary, mostly on lavfi sources that generate picture
 * and sound, so no sample files are needed. A maker turns a name into an absolute path, puts
 * together an argument list ending in that path, and blocks in the shared runner until the process
 * has ended, so a returned path is ready to read. Some makers need a second step, such as cutting,
 * tagging or merging metadata, and the ones for unreadable input write the bytes directly with
 * QFile. The target folder and the ffmpeg path are fixed by the constructor, and failures there or
 * in the runner end the process through qFatal.
 */
#include "media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

MediaFixtures::MediaFixtures(QString folder)
    : m_folder(std::move(folder))
    , m_ffmpeg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))
{
    if (m_ffmpeg.isEmpty())
        qFatal("ffmpeg is not installed; run scripts/install-deps");
    // Creates missing parent folders too, and an existing folder is no error, so several instances
    // may share one.
    QDir().mkpath(m_folder);
}

// The absolute result also protects names such as -leading-dash.mp4: ffmpeg sees an argument that
// starts with the folder and not with a dash, so it can't take it for an option.
QString MediaFixtures::path(const QString &name) const
{
    return QDir(m_folder).absoluteFilePath(name);
}

// Arguments go to the process as a list with no shell between, so spaces and quotes in names need
// no escaping. The output path must come last, because ffmpeg applies options to the file that
// follows them.
void MediaFixtures::ffmpeg(const QStringList &arguments) const
{
    QProcess process;
    // Merging stderr into stdout lets the readAll below pick up ffmpeg's error text for the
    // failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -y a second fixture of the same name replaces the first instead of failing, and
    // -nostdin keeps ffmpeg from waiting for or swallowing terminal input.
    process.start(m_ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-y", "-nostdin"} + arguments);
    // waitForFinished is false after two minutes and also when the program could not start. The
    // exit status is tested before the exit code, since the code means nothing after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("ffmpeg could not make a fixture: %s", process.readAll().constData());
}

QString MediaFixtures::videoWithAudio(const QString &name, double seconds)
{
    // Prints the shortest form, so 2.0 becomes "2" and 0.5 stays "0.5", which the filter option
    // accepts.
    const QString duration = QString::number(seconds);
    const QString out = path(name);
    // The explicit -f mp4 fixes the container whatever extension the name has. The default two
    // seconds at 10 fps give 20 frames.
    ffmpeg({"-f",       "lavfi",   "-i",        "testsrc2=size=320x240:rate=10:duration=" + duration,
            "-f",       "lavfi",   "-i",        "sine=frequency=440:sample_rate=44100:duration=" + duration,
            "-c:v",     "libx264", "-preset",   "ultrafast",
            "-pix_fmt", "yuv420p", "-c:a",      "aac",
            "-b:a",     "64k",     "-shortest", "-f",
            "mp4",      out});
    return out;
}

QString MediaFixtures::keyframeClip(const QString &name, double seconds, int gop, int rate)
{
    const QString duration = QString::number(seconds);
    const QString out = path(name);
    const QString keys = QString::number(gop);
    // -g caps the distance between keyframes and -sc_threshold 0 stops extra ones at scene cuts.
    // With gop 50 and rate 25, keyframes fall on frames 0, 50, 100, thus at 0, 2 and 4 seconds.
    // There is no -f for the output, so the name needs an extension ffmpeg knows.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "testsrc2=size=160x120:rate=" + QString::number(rate) + ":duration=" + duration,
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=48000:duration=" + duration,
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-g",
            keys,
            "-keyint_min",
            keys,
            "-sc_threshold",
            "0",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-b:a",
            "64k",
            "-shortest",
            out});
    return out;
}

QString MediaFixtures::sizedClip(const QString &name, double seconds, const QString &size, int rate)
{
    const QString duration = QString::number(seconds);
    const QString out = path(name);
    // Width and height must both be even, because libx264 refuses odd sizes with yuv420p. The sine
    // source is mono, so -ac 2 is what makes the track stereo.
    ffmpeg({"-f",        "lavfi",
            "-i",        QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(duration),
            "-f",        "lavfi",
            "-i",        "sine=frequency=660:sample_rate=48000:duration=" + duration,
            "-ac",       "2",
            "-c:v",      "libx264",
            "-preset",   "ultrafast",
            "-pix_fmt",  "yuv420p",
            "-c:a",      "aac",
            "-b:a",      "64k",
            "-shortest", "-f",
            "mp4",       out});
    return out;
}

QString MediaFixtures::noise(const QString &name, qsizetype bytes)
{
    const QString out = path(name);
    QByteArray data(bytes, Qt::Uninitialized);
    // The bytes follow from the index alone (7, 138, 18, 149, …), so each run writes the same
    // file. The sequence repeats after 251 bytes.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 251);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(out));
    return out;
}

QString MediaFixtures::tiny(const QString &name, double seconds)
{
    const QString duration = QString::number(seconds);
    const QString out = path(name);
    ffmpeg({"-f",       "lavfi",   "-i",        "testsrc2=size=64x64:rate=10:duration=" + duration,
            "-f",       "lavfi",   "-i",        "sine=frequency=440:sample_rate=44100:duration=" + duration,
            "-c:v",     "libx264", "-preset",   "ultrafast",
            "-pix_fmt", "yuv420p", "-c:a",      "aac",
            "-b:a",     "64k",     "-shortest", "-f",
            "mp4",      out});
    return out;
}

QString MediaFixtures::mp3WithCover(const QString &name)
{
    const QString out = path(name);
    // Both streams are mapped by hand, and -frames:v 1 reduces the red source to one JPEG. The
    // attached_pic disposition marks that stream as a cover and not as a playable video.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "sine=frequency=440:duration=2",
            "-f",
            "lavfi",
            "-i",
            "color=c=red:size=300x300:duration=1",
            "-frames:v",
            "1",
            "-map",
            "0:a",
            "-map",
            "1:v",
            "-c:a",
            "libmp3lame",
            "-c:v",
            "mjpeg",
            "-disposition:v",
            "attached_pic",
            "-id3v2_version",
            "3",
            "-f",
            "mp3",
            out});
    return out;
}

QString MediaFixtures::cutShort(const QString &name, double promised, double kept)
{
    // A complete file with its index first (faststart), then cut: the index still promises the
    // whole length, the data stops early.
    const QString whole = path(QStringLiteral("whole-") + name);
    const QString duration = QString::number(promised);
    // Without +faststart the MP4 index would sit at the end and be lost in the cut, leaving a file
    // that cannot be opened at all.
    ffmpeg({"-f",        "lavfi",      "-i",      "testsrc2=size=320x240:rate=25:duration=" + duration,
            "-f",        "lavfi",      "-i",      "sine=frequency=440:duration=" + duration,
            "-c:v",      "libx264",    "-preset", "ultrafast",
            "-pix_fmt",  "yuv420p",    "-c:a",    "aac",
            "-movflags", "+faststart", "-f",      "mp4",
            whole});
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(whole));
    const QByteArray bytes = in.readAll();
    const QString out = path(name);
    QFile cut(out);
    // The cut is by share of bytes, not by time: with the defaults 0.4 / 6.0 keeps one fifteenth,
    // so 300000 bytes become 20000. The index at the front counts towards that share, so a very
    // small ratio would cut into the index itself.
    if (!cut.open(QIODevice::WriteOnly)
        || cut.write(bytes.left(static_cast<qsizetype>(static_cast<double>(bytes.size()) * kept / promised))) < 0)
        qFatal("cannot write %s", qPrintable(out));
    return out;
}

QString MediaFixtures::audioOnly(const QString &name, double seconds)
{
    const QString out = path(name);
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + QString::number(seconds), "-c:a",
            "aac", "-b:a", "64k", "-f", "mp4", out});
    return out;
}

QString MediaFixtures::twoVideoStreams(const QString &name)
{
    const QString out = path(name);
    // Left to itself ffmpeg picks one video stream, so each is mapped explicitly. The map order
    // sets the stream order: 320x240 first, then 160x120, then the sound.
    ffmpeg({"-f",      "lavfi",     "-i",       "testsrc2=size=320x240:rate=10:duration=2",
            "-f",      "lavfi",     "-i",       "testsrc2=size=160x120:rate=10:duration=2",
            "-f",      "lavfi",     "-i",       "sine=duration=2",
            "-map",    "0:v",       "-map",     "1:v",
            "-map",    "2:a",       "-c:v",     "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p",
            "-c:a",    "aac",       "-f",       "matroska",
            out});
    return out;
}

QString MediaFixtures::withChapters(const QString &name)
{
    const QString metadata = path(name + QStringLiteral(".ffmetadata"));
    QFile file(metadata);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write chapter metadata");
    // A time base of 1/1000 makes START and END milliseconds, so the three chapters exactly cover
    // the three-second video below.
    file.write(";FFMETADATA1\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=First\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Second\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=3000\ntitle=Third\n");
    // Closing flushes the buffered text to disk before ffmpeg opens the file.
    file.close();
    const QString out = path(name);
    // The metadata file is the second input, hence index 1 for both -map_metadata and
    // -map_chapters, while the picture comes from input 0.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "testsrc2=size=320x240:rate=10:duration=3",
            "-i",
            metadata,
            "-map_metadata",
            "1",
            "-map_chapters",
            "1",
            "-map",
            "0:v",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-pix_fmt",
            "yuv420p",
            "-f",
            "matroska",
            out});
    QFile::remove(metadata);
    return out;
}

QString MediaFixtures::rotated(const QString &name)
{
    // The rotate tag survives only a stream copy, so encode first and tag in a second pass.
    const QString plain = path(name + QStringLiteral(".plain.mp4"));
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10:duration=2", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-f", "mp4", plain});
    const QString out = path(name);
    // Copying the stream leaves the encoded frames at 320x240; this pass only adds the tag to the
    // first video stream.
    ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", "-f", "mp4", out});
    QFile::remove(plain);
    return out;
}

QString MediaFixtures::grainy(const QString &name, double seconds)
{
    return noisyClip(name, seconds, QStringLiteral("1280x720"));
}

QString MediaFixtures::slowToEncode(const QString &name)
{
    return noisyClip(name, 20.0, QStringLiteral("480x270"));
}

QString MediaFixtures::noisyClip(const QString &name, double seconds, const QString &size)
{
    const QString out = path(name);
    // The noise changes from frame to frame, so the encoder gains little by predicting one frame
    // from another, and the low CRF of 18 keeps the grain instead of smoothing it away. At 25 fps,
    // 20 seconds make 500 frames.
    ffmpeg({"-f",        "lavfi",
            "-i",        "testsrc2=size=" + size + ":rate=25:duration=" + QString::number(seconds),
            "-f",        "lavfi",
            "-i",        "sine=duration=" + QString::number(seconds),
            "-vf",       "noise=alls=60:allf=t+u",
            "-c:v",      "libx264",
            "-preset",   "ultrafast",
            "-crf",      "18",
            "-pix_fmt",  "yuv420p",
            "-c:a",      "aac",
            "-shortest", "-f",
            "mp4",       out});
    return out;
}

QString MediaFixtures::variableRate(const QString &name)
{
    const QString out = path(name);
    const auto part = [](int rate, int seconds) {
        return QStringLiteral("testsrc2=size=320x240:rate=%1:duration=%2").arg(rate).arg(seconds);
    };
    // The parts hold 60, 20 and 120 frames, two seconds each, and are joined in input order.
    // -fps_mode vfr keeps their uneven timestamps instead of duplicating or dropping frames to
    // reach a constant rate. The sound is the fourth input, hence 3:a, and its six seconds match
    // the joined video.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            part(30, 2),
            "-f",
            "lavfi",
            "-i",
            part(10, 2),
            "-f",
            "lavfi",
            "-i",
            part(60, 2),
            "-f",
            "lavfi",
            "-i",
            "anoisesrc=d=6:c=pink:r=48000:a=0.1",
            "-filter_complex",
            "[0:v][1:v][2:v]concat=n=3:v=1:a=0,noise=alls=20:allf=t[v]",
            "-map",
            "[v]",
            "-map",
            "3:a",
            "-fps_mode",
            "vfr",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-f",
            "mp4",
            out});
    return out;
}

QString MediaFixtures::lateVideo(const QString &name)
{
    const QString out = path(name);
    // -itsoffset applies only to the input after it, so it must stay ahead of the video source;
    // moved behind it, it would delay the sound. The picture runs from 0.5 to 6.5 seconds, and
    // -shortest trims the eight seconds of sound to about that end.
    ffmpeg({"-itsoffset", "0.5",
            "-f",         "lavfi",
            "-i",         "testsrc2=size=320x240:rate=25:duration=6",
            "-f",         "lavfi",
            "-i",         "anoisesrc=d=8:c=pink:r=48000:a=0.1",
            "-vf",        "noise=alls=20:allf=t",
            "-c:v",       "libx264",
            "-preset",    "ultrafast",
            "-pix_fmt",   "yuv420p",
            "-c:a",       "libopus",
            "-shortest",  "-f",
            "matroska",   out});
    return out;
}

QString MediaFixtures::textAsMp4(const QString &name)
{
    const QString out = path(name);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(out));
    file.write("this is not a video\n");
    return out;
}

QString MediaFixtures::zeroByte(const QString &name)
{
    const QString out = path(name);
    QFile file(out);
    // Opening for writing creates the file, or empties an existing one, so nothing has to be
    // written.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(out));
    return out;
}

// Covers spaces, both kinds of quotes, non-ASCII letters and a leading dash. These are bare names,
// to be passed to a maker that places them in the folder.
QStringList MediaFixtures::awkwardNames()
{
    return {QStringLiteral("with spaces in name.mp4"), QStringLiteral("quote's \"double\".mp4"),
            QStringLiteral("한국어 영상.mp4"), QStringLiteral("-leading-dash.mp4")};
}
