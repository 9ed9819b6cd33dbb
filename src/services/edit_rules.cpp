/*
 * Judges edits from probed media facts alone, before FFmpeg runs and again on what it wrote. The
 * refusal functions return a sentence for the user, or nothing when the edit may go ahead. For the
 * result, expectLength sets the length, tolerance and streams to look for, the edit service widens
 * the tolerance where an edit needs it, and outputProblem compares the probed output with that. No
 * state is kept, so the same questions can be asked at any time.
 */
#include "services/edit_rules.h"

#include "models/media_info.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using std::chrono::microseconds;

namespace editrules {

namespace {
// The smallest tolerance, half a second; for short clips 5 % would be too strict.
constexpr microseconds kSlack{500'000};

// Absorbs rounding in reported rates: 23.976 and 23.98 count as equal, 29.97 and 30 do not.
bool sameRate(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// Near-whole rates lose their decimals, so 30 reads "30fps" while 29.97 keeps both digits.
QString rateText(double rate)
{
    return QString::number(rate, 'f', std::abs(rate - std::round(rate)) < 0.01 ? 0 : 2) + QStringLiteral("fps");
}
} // namespace

QString spokenLength(microseconds length)
{
    const double seconds = static_cast<double>(length.count()) / 1e6;
    if (seconds < 60)
        return QStringLiteral("%1초").arg(seconds, 0, 'f', 1);
    // Minutes are truncated and the rest is padded to four characters: 65.2 s leaves 5.2, shown as
    // "05.2". There is no hour field, so an hour reads as 60 minutes.
    const auto minutes = static_cast<qint64>(seconds / 60);
    return QStringLiteral("%1분 %2초")
        .arg(minutes)
        .arg(seconds - static_cast<double>(minutes) * 60, 4, 'f', 1, QLatin1Char('0'));
}

std::optional<QString> trimRefusal(const MediaInfo &input, microseconds start, microseconds end)
{
    if (start < microseconds{0})
        return QStringLiteral("시작 시간은 0보다 앞설 수 없습니다.");
    if (end <= start)
        return QStringLiteral("종료 시간이 시작 시간보다 뒤여야 합니다.");
    // A duration of zero means the length is unknown, and the check is skipped. An end past the
    // clip is accepted: 50 s to 70 s of a 60 s clip passes, and the edit service then expects just
    // the 10 s that exist.
    if (input.duration > microseconds{0} && start >= input.duration)
        return QStringLiteral("시작 시간이 파일 길이(%1)를 넘습니다. 파일 길이 안에서 구간을 고르세요.")
            .arg(spokenLength(input.duration));
    return std::nullopt;
}

std::optional<QString> videoRefusal(const MediaInfo &input, const QString &cannot)
{
    if (input.video)
        return std::nullopt;
    // The caller's verb is placed right before "수 없습니다", so it must be in the form that this
    // ending follows.
    return QStringLiteral("오디오만 있는 파일은 %1 수 없습니다. 영상이 있는 파일을 고르세요.").arg(cannot);
}

std::optional<QString> sizeRefusal(int width, int height)
{
    // Both limits are inclusive and are also printed in the message, so changing them here keeps
    // the text in step.
    constexpr int kSmallest = 2;
    constexpr int kLargest = 16384;
    if (width >= kSmallest && width <= kLargest && height >= kSmallest && height <= kLargest)
        return std::nullopt;
    return QStringLiteral("너비와 높이는 %1에서 %2 사이의 픽셀 수여야 합니다 (지금 %3×%4).")
        .arg(kSmallest)
        .arg(kLargest)
        .arg(width)
        .arg(height);
}

std::optional<QString> mergeKindsRefusal(const QList<MediaInfo> &inputs)
{
    // first() needs a non-empty list; with no files there is nothing to disagree.
    if (inputs.isEmpty())
        return std::nullopt;
    const MediaInfo &first = inputs.first();
    // Comparing with the first file is enough, as files that all match it match one another. The
    // first is also compared with itself, which can never differ.
    for (const MediaInfo &other : inputs) {
        if (other.video.has_value() != first.video.has_value())
            return QStringLiteral("영상이 있는 파일과 오디오만 있는 파일은 함께 병합할 수 없습니다. "
                                  "같은 종류의 파일끼리 병합하세요.");
        if (other.hasAudio() != first.hasAudio())
            return QStringLiteral("소리가 있는 파일과 없는 파일은 함께 병합할 수 없습니다. "
                                  "같은 종류의 파일끼리 병합하세요.");
    }
    return std::nullopt;
}

std::optional<QString> mergeCopyRefusal(const QList<MediaInfo> &inputs)
{
    // Differing kinds are reported alone, because re-encoding, which the message below suggests,
    // cannot join such files either.
    if (auto kinds = mergeKindsRefusal(inputs))
        return kinds;
    if (inputs.isEmpty())
        return std::nullopt;
    const MediaInfo &first = inputs.first();
    QStringList differences;
    // Repeated findings are listed once: h264 followed by two hevc files yields a single codec
    // entry, whereas hevc and vp9 after h264 yield two.
    const auto note = [&differences](const QString &what) {
        if (!differences.contains(what))
            differences << what;
    };
    for (const MediaInfo &other : inputs) {
        if (first.video && other.video) {
            if (other.video->codecName != first.video->codecName)
                note(QStringLiteral("영상 코덱(%1, %2)").arg(first.video->codecName, other.video->codecName));
            if (other.video->width != first.video->width || other.video->height != first.video->height)
                note(QStringLiteral("해상도(%1, %2)").arg(first.video->resolution(), other.video->resolution()));
            if (!sameRate(other.video->frameRate, first.video->frameRate))
                note(QStringLiteral("프레임 레이트(%1, %2)")
                         .arg(rateText(first.video->frameRate), rateText(other.video->frameRate)));
        }
        // The sound check comes before first(), which needs a stream to return. Later audio
        // streams of a file are not compared.
        if (first.hasAudio() && other.hasAudio()) {
            const AudioStreamInfo &a = first.audioStreams.first();
            const AudioStreamInfo &b = other.audioStreams.first();
            if (a.codecName != b.codecName)
                note(QStringLiteral("오디오 코덱(%1, %2)").arg(a.codecName, b.codecName));
            if (a.sampleRate != b.sampleRate)
                note(QStringLiteral("샘플레이트(%1Hz, %2Hz)").arg(a.sampleRate).arg(b.sampleRate));
            if (a.channels != b.channels)
                note(QStringLiteral("채널 수(%1, %2)").arg(a.channels).arg(b.channels));
        }
    }
    // All files are gone through before answering, so the user sees every kind of difference in
    // one message.
    if (differences.isEmpty())
        return std::nullopt;
    return QStringLiteral("파일마다 형식이 달라 그대로 이어 붙일 수 없습니다: %1. 다시 인코딩하여 병합하세요.")
        .arg(differences.join(QStringLiteral(", ")));
}

Expected expectLength(microseconds length, bool video, bool audio)
{
    // The two limits meet at 10 s: a 4 s clip may be off by 0.5 s, a 60 s clip by 3 s. Both
    // directions start out equal and are separate fields so that a caller can widen one, as the
    // lossless cut does with `longer`.
    const microseconds slack = std::max(kSlack, length / 20);
    return Expected{length, slack, slack, video, audio};
}

std::optional<QString> outputProblem(const MediaInfo &output, const Expected &expected)
{
    // Missing streams are reported before a wrong length, being the clearer reason. A stream that
    // was not expected is no problem.
    if (expected.video && !output.video)
        return QStringLiteral("결과 파일에 영상이 없습니다.");
    if (expected.audio && !output.hasAudio())
        return QStringLiteral("결과 파일에 소리가 없습니다.");
    // Applies even when neither kind was expected: a file without streams is never a result.
    if (!output.video && !output.hasAudio())
        return QStringLiteral("결과 파일에 영상도 소리도 없습니다.");
    if (expected.length <= microseconds{0})
        return std::nullopt;
    // The bounds themselves still pass: with 60 s expected and 3 s of slack, 57 s to 63 s is
    // accepted. For very short edits the lower bound falls below zero, so only the upper one
    // counts.
    if (output.duration < expected.length - expected.shorter || output.duration > expected.length + expected.longer)
        return QStringLiteral("결과 파일의 길이가 %1로, 예상한 %2와 다릅니다.")
            .arg(spokenLength(output.duration), spokenLength(expected.length));
    return std::nullopt;
}

} // namespace editrules
