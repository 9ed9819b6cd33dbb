#include "engine/ffmpeg/keyframe_reader.h"

#include "base/platform/tool_argument.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/process/short_runs.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using std::chrono::microseconds;

namespace {
// A read of a window takes milliseconds; one that hangs (a stalled network share) is not
// worth waiting a minute for.
constexpr std::chrono::seconds kReadLimit{20};

QString intervalSeconds(microseconds time)
{
    return QString::number(double(time.count()) / 1e6, 'f', 6);
}

std::optional<microseconds> timeOf(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return microseconds{std::llround(value * 1e6)};
}

// The value of "name=value" among the fields of one compact line.
QStringView field(QStringView line, QStringView name)
{
    for (QStringView part : line.split(QLatin1Char('|'))) {
        if (part.size() > name.size() && part.startsWith(name) && part[name.size()] == QLatin1Char('='))
            return part.mid(name.size() + 1);
    }
    return {};
}
} // namespace

KeyframeReader::KeyframeReader(QObject *parent)
    : QObject(parent)
    , m_runs(new ShortRuns(this))
{
}

KeyframeReader::~KeyframeReader() = default;

QStringList KeyframeReader::arguments(const QString &path, microseconds from, microseconds to)
{
    // "V" leaves out cover art, which is a picture stream too; FFprobe seeks to the keyframe
    // at or before the window's start and reads packets to its end.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("V:0"),
            QStringLiteral("-read_intervals"),
            intervalSeconds(std::max(from, microseconds{0})) + QLatin1Char('%') + intervalSeconds(to),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,flags:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("compact"),
            toolPathArgument(path)};
}

KeyframeReader::Packets KeyframeReader::parse(const QString &output)
{
    Packets packets;
    for (QStringView line : QStringView(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("packet|"))) {
            if (!field(line, u"flags").startsWith(QLatin1Char('K')))
                continue;
            if (const auto time = timeOf(field(line, u"pts_time")))
                packets.keyframes.push_back(*time);
        } else if (line.startsWith(QLatin1String("format|"))) {
            packets.startTime = timeOf(field(line, u"start_time")).value_or(microseconds{0});
        }
    }
    // Packets come in decoding order; with B-frames that is not the order of their times.
    std::sort(packets.keyframes.begin(), packets.keyframes.end());
    packets.keyframes.erase(std::unique(packets.keyframes.begin(), packets.keyframes.end()), packets.keyframes.end());
    return packets;
}

KeyframesNear KeyframeReader::pick(const std::vector<microseconds> &keyframes, microseconds time)
{
    KeyframesNear near;
    const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), time);
    if (after != keyframes.begin())
        near.atOrBefore = *std::prev(after);
    if (after != keyframes.end())
        near.next = *after;
    return near;
}

QCoro::Task<KeyframeReader::Packets> KeyframeReader::read(QString ffprobe, QString path, microseconds from,
                                                          microseconds to, QString key)
{
    QPointer guard(this);
    const ShortRuns::Outcome outcome = co_await m_runs->run(ffprobe, arguments(path, from, to), key, kReadLimit);
    if (!guard || outcome.cancelled)
        throw FFprobeException(QStringLiteral("Cancelled"));
    if (!outcome.succeeded())
        throw FFprobeException(QStringLiteral("Failed to read keyframes"),
                               outcome.errorText.isEmpty() ? QStringLiteral("Exit code: %1").arg(outcome.exitCode)
                                                           : outcome.errorText);
    co_return parse(QString::fromUtf8(outcome.output));
}

QCoro::Task<KeyframesNear> KeyframeReader::near(QString ffprobe, QString path, microseconds time, QString key)
{
    QPointer guard(this);
    const microseconds window = kWindow;
    Packets packets = co_await read(ffprobe, path, time - window, time + window, key);
    if (!guard)
        throw FFprobeException(QStringLiteral("Cancelled"));
    // The window is read on the file's own clock, which starts late in some containers (an
    // MPEG-TS from a receiver): read again where the time really is.
    const microseconds start = packets.startTime;
    if (std::llabs(start.count()) > 1000) {
        packets = co_await read(ffprobe, path, start + time - window, start + time + window, key);
        if (!guard)
            throw FFprobeException(QStringLiteral("Cancelled"));
    }
    for (microseconds &keyframe : packets.keyframes)
        keyframe -= start;
    KeyframesNear near = pick(packets.keyframes, time);
    // A picture group longer than the window: the keyframe lies further back, or the next
    // one further on. Each is read once more over a wider span; a file with neither (one
    // keyframe at its start) is read from the beginning at most once.
    if (!near.atOrBefore && time > window) {
        Packets earlier = co_await read(ffprobe, path, start, start + time + microseconds{1}, key);
        if (!guard)
            throw FFprobeException(QStringLiteral("Cancelled"));
        for (microseconds &keyframe : earlier.keyframes)
            keyframe -= start;
        near.atOrBefore = pick(earlier.keyframes, time).atOrBefore;
    }
    if (!near.atOrBefore)
        near.atOrBefore = microseconds{0};
    if (!near.next) {
        // No keyframe after the time within the window: near the end of the file, or inside
        // a long group; a minute further on settles which.
        Packets later = co_await read(ffprobe, path, start + time, start + time + std::chrono::minutes{1}, key);
        if (!guard)
            throw FFprobeException(QStringLiteral("Cancelled"));
        for (microseconds &keyframe : later.keyframes)
            keyframe -= start;
        near.next = pick(later.keyframes, time).next;
    }
    co_return near;
}

void KeyframeReader::cancel(const QString &key)
{
    m_runs->cancel(key);
}
