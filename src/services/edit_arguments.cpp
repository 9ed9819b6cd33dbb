/*
 * Builds the word lists handed to FFmpeg for cutting, joining, speeding up, scaling, turning and
 * mirroring clips, without starting a process or touching a file. The single-input filter edits
 * share one frame of words around their own options, while cutting and both kinds of joining
 * assemble their lists themselves. The edit service picks a builder, passes the list through
 * withProgress and then runs it, so the position of "-hide_banner" near the front matters to every
 * builder here. Nothing is validated: ranges, sizes and speeds must have been checked by the
 * caller.
 */
#include "services/edit_arguments.h"

#include <QHash>

#include <charconv>

namespace editargs {

namespace {
// The middle words stand between the input and the output because FFmpeg applies options to the
// file that follows them. "-y" is needed since the edit service has already created the output as
// an empty file, which FFmpeg would otherwise not overwrite unasked.
QStringList around(const QString &in, const QStringList &middle, const QString &out)
{
    return QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-i"), in} + middle
        + QStringList{out};
}

const QStringList kCopyAll{QStringLiteral("-c"), QStringLiteral("copy")};

// A filtered picture has to be encoded again, but the sound is untouched by these filters and is
// copied without loss.
QStringList filterThenCopyAudio(const QString &filter)
{
    return {QStringLiteral("-vf"), filter, QStringLiteral("-c:a"), QStringLiteral("copy")};
}

// The shortest text that reads back as the same number, always with a digit after the point.
QString shortestDecimal(double value)
{
    // The shortest form of a double takes at most 24 characters, so 64 leave room to spare.
    char buffer[64];
    // to_chars ignores the locale, so the point never becomes a comma, which would separate
    // filters. It writes no terminating zero; result.ptr marks the end of the text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // A whole number such as 2 becomes "2.0"; text with an exponent is left alone, as a suffix
    // after it would not be a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

// For example, 3,723,004,567 µs gives 3,723,004 ms, then 3,723 s and 4 ms, hence "01:02:03.004".
// Hours are not wrapped into days, and the width of two is a minimum, so 100 hours print three
// digits. The time must not be negative.
QString formatTimestamp(std::chrono::microseconds time)
{
    const qint64 totalMillis = time.count() / 1000;
    const qint64 millis = totalMillis % 1000;
    const qint64 totalSeconds = totalMillis / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(totalSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

// Timestamps are multiplied by the inverse of the speed: at 4.0 they shrink to "0.2500*PTS", at
// 0.25 they stretch to "4.0000*PTS". A speed of zero has no inverse.
QString setptsFilter(double speed)
{
    return QStringLiteral("setpts=%1*PTS").arg(1.0 / speed, 0, 'f', 4);
}

// Splits the speed into factors from 0.5 to 2.0 whose product is the speed asked for. 3.0 gives
// 2.0 and 1.5; 0.25 gives 0.5 and 0.5. The speed must be positive and finite, because halving
// infinity or doubling zero would never leave the loops.
QString atempoChain(double speed)
{
    QStringList steps;
    double s = speed;
    while (s > 2.0) {
        steps << QStringLiteral("atempo=2.0");
        s /= 2.0;
    }
    while (s < 0.5) {
        steps << QStringLiteral("atempo=0.5");
        s *= 2.0;
    }
    // The remainder is added even when it is 1.0, so the chain is never empty.
    steps << QStringLiteral("atempo=") + shortestDecimal(s);
    return steps.join(QLatin1Char(','));
}

QString concatList(const QStringList &absolutePaths)
{
    QStringList lines;
    // Each path is taken by value because replace changes it in place. A quote closes the quoted
    // text, adds an escaped quote and opens it again: it's.mp4 becomes 'it'\''s.mp4'. Line breaks
    // cannot be expressed this way; the edit service refuses them before a copying merge.
    for (QString path : absolutePaths)
        lines << QStringLiteral("file '") + path.replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                + QLatin1Char('\'');
    return lines.join(QLatin1Char('\n'));
}

QStringList trim(const QString &in, const QString &out, std::chrono::microseconds start, std::chrono::microseconds end,
                 TrimMode mode)
{
    // "-ss" before "-i" seeks in the input, and the output's clock then starts at zero, so "-to"
    // must be given the length and not the end. A cut from 10 s to 25 s passes 00:00:15.000.
    QStringList args{QStringLiteral("-y"),   QStringLiteral("-hide_banner"), QStringLiteral("-ss"),
                     formatTimestamp(start), QStringLiteral("-i"),           in,
                     QStringLiteral("-to"),  formatTimestamp(end - start)};
    // Copied packets can begin at a keyframe before the requested start and carry negative times;
    // make_zero shifts them so that the first is zero. Re-encoding can cut between keyframes, at
    // the cost of encoding time.
    if (mode == TrimMode::lossless)
        args << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-avoid_negative_ts")
             << QStringLiteral("make_zero");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf") << QStringLiteral("18")
             << QStringLiteral("-c:a") << QStringLiteral("aac");
    return args << out;
}

QStringList merge(const QString &listFile, const QString &out)
{
    // "-safe 0" lets the concat demuxer accept the absolute paths in the list, which it rejects by
    // default.
    return {QStringLiteral("-y"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-f"),
            QStringLiteral("concat"),
            QStringLiteral("-safe"),
            QStringLiteral("0"),
            QStringLiteral("-i"),
            listFile,
            QStringLiteral("-c"),
            QStringLiteral("copy"),
            out};
}

namespace {
// An even number, at least 2: the encoders' 4:2:0 pictures have no odd sides.
int evenSide(int side)
{
    // 1081 becomes 1080, while 0 and 1 become 2.
    return std::max(2, side - side % 2);
}

// The encoders a re-encoded merge writes, by what the output's name says it is.
QStringList mergeEncoders(const QString &out, bool video, bool audio)
{
    // Without a dot in the name the whole name is compared, which normally ends in the H.264 and
    // AAC defaults.
    const QString extension = out.section(QLatin1Char('.'), -1).toLower();
    QStringList args;
    if (video) {
        // For VP9, a zero bitrate makes "-crf" a pure quality target instead of one capped by a
        // bitrate.
        if (extension == QLatin1String("webm"))
            args << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-crf")
                 << QStringLiteral("32") << QStringLiteral("-b:v") << QStringLiteral("0");
        else
            args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf")
                 << QStringLiteral("20") << QStringLiteral("-preset") << QStringLiteral("medium");
    }
    if (audio) {
        static const QHash<QString, QString> byExtension{
            {QStringLiteral("mp3"), QStringLiteral("libmp3lame")}, {QStringLiteral("flac"), QStringLiteral("flac")},
            {QStringLiteral("wav"), QStringLiteral("pcm_s16le")},  {QStringLiteral("ogg"), QStringLiteral("libvorbis")},
            {QStringLiteral("opus"), QStringLiteral("libopus")},   {QStringLiteral("webm"), QStringLiteral("libopus")}};
        const QString encoder = byExtension.value(extension, QStringLiteral("aac"));
        args << QStringLiteral("-c:a") << encoder;
        // Only the lossy encoders get a bitrate; it has no meaning for FLAC or PCM.
        if (encoder == QLatin1String("aac") || encoder == QLatin1String("libmp3lame")
            || encoder == QLatin1String("libopus") || encoder == QLatin1String("libvorbis"))
            args << QStringLiteral("-b:a") << QStringLiteral("192k");
    }
    // Moves the index of MP4-family files to the front, so that playback can begin before the
    // whole file is loaded.
    if (extension == QLatin1String("mp4") || extension == QLatin1String("m4a") || extension == QLatin1String("mov"))
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    return args;
}
} // namespace

QStringList mergeReencoded(const QStringList &inputs, const QString &out, const MergeFrame &frame)
{
    QStringList args{QStringLiteral("-y"), QStringLiteral("-hide_banner")};
    for (const QString &in : inputs)
        args << QStringLiteral("-i") << in;
    const QString w = QString::number(evenSide(frame.width));
    const QString h = QString::number(evenSide(frame.height));
    // A frame rate that is unknown, and so not above zero, falls back to 30.
    const QString rate = shortestDecimal(frame.frameRate > 0 ? frame.frameRate : 30.0);
    QString graph;
    QString joined;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString n = QString::number(i);
        if (frame.video) {
            // The concat filter needs pictures of equal size and pixel shape. In a 1920×1080
            // frame, a 640×480 input is scaled to 1440×1080 and padded by (1920-1440)/2 = 240
            // pixels on either side.
            graph += QStringLiteral("[%1:v:0]scale=%2:%3:force_original_aspect_ratio=decrease,"
                                    "pad=%2:%3:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=%4,format=yuv420p[v%1];")
                         .arg(n, w, h, rate);
            joined += QStringLiteral("[v%1]").arg(n);
        }
        if (frame.audio) {
            graph += QStringLiteral("[%1:a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[a%1];")
                         .arg(n);
            joined += QStringLiteral("[a%1]").arg(n);
        }
    }
    // The labels must come file by file, picture before sound. Two inputs with both kinds end in
    // "[v0][a0][v1][a1]concat=n=2:v=1:a=1[v][a]".
    graph += joined
        + QStringLiteral("concat=n=%1:v=%2:a=%3").arg(inputs.size()).arg(frame.video ? 1 : 0).arg(frame.audio ? 1 : 0);
    if (frame.video)
        graph += QStringLiteral("[v]");
    if (frame.audio)
        graph += QStringLiteral("[a]");
    args << QStringLiteral("-filter_complex") << graph;
    if (frame.video)
        args << QStringLiteral("-map") << QStringLiteral("[v]");
    if (frame.audio)
        args << QStringLiteral("-map") << QStringLiteral("[a]");
    args << mergeEncoders(out, frame.video, frame.audio);
    return args << out;
}

QStringList changeSpeed(const QString &in, const QString &out, double speed)
{
    // Picture and sound are changed by the same factor, since altering just one would pull them
    // out of step.
    return around(in, {QStringLiteral("-vf"), setptsFilter(speed), QStringLiteral("-af"), atempoChain(speed)}, out);
}

QStringList resize(const QString &in, const QString &out, int width, int height, bool maintainAspectRatio)
{
    const QString w = QString::number(width);
    const QString h = QString::number(height);
    // In proportion, the picture is shrunk or enlarged to fit and centred on bars that fill the
    // requested size; otherwise it is stretched to exactly that size.
    const QString filter = maintainAspectRatio
        ? QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,pad=%1:%2:(ow-iw)/2:(oh-ih)/2").arg(w, h)
        : QStringLiteral("scale=%1:%2").arg(w, h);
    return around(in, {QStringLiteral("-vf"), filter, QStringLiteral("-c:a"), QStringLiteral("copy")}, out);
}

QStringList rotate(const QString &in, const QString &out, RotateAngle angle)
{
    // transpose=1 is a quarter turn clockwise and transpose=2 one counter-clockwise, so two of the
    // same make the half turn. No turn leaves the switch and copies the streams unencoded.
    switch (angle) {
    case RotateAngle::none:
        break;
    case RotateAngle::cw90:
        return around(in, filterThenCopyAudio(QStringLiteral("transpose=1")), out);
    case RotateAngle::cw180:
        return around(in, filterThenCopyAudio(QStringLiteral("transpose=2,transpose=2")), out);
    case RotateAngle::ccw90:
        return around(in, filterThenCopyAudio(QStringLiteral("transpose=2")), out);
    }
    return around(in, kCopyAll, out);
}

QStringList flip(const QString &in, const QString &out, FlipDirection direction)
{
    switch (direction) {
    case FlipDirection::none:
        break;
    case FlipDirection::horizontal:
        return around(in, filterThenCopyAudio(QStringLiteral("hflip")), out);
    case FlipDirection::vertical:
        return around(in, filterThenCopyAudio(QStringLiteral("vflip")), out);
    case FlipDirection::both:
        return around(in, filterThenCopyAudio(QStringLiteral("hflip,vflip")), out);
    }
    // Nothing to mirror, so no encoding is spent on it.
    return around(in, kCopyAll, out);
}

QStringList withProgress(QStringList arguments)
{
    // The builders here put "-hide_banner" second, so the insertion starts at index 2, ahead of
    // the input. Were it absent, indexOf's -1 would make this 0, the front of the list.
    const qsizetype at = arguments.indexOf(QStringLiteral("-hide_banner")) + 1;
    const QStringList progress{QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-stats_period"),
                               QStringLiteral("0.5")};
    // The rising index keeps each option directly before its value.
    for (qsizetype i = 0; i < progress.size(); ++i)
        arguments.insert(at + i, progress[i]);
    return arguments;
}

} // namespace editargs
