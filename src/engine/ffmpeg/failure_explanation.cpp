/*
 * Turns the standard error of a failed FFmpeg run into a Korean explanation. An ordered table
 * pairs phrases FFmpeg prints with a summary and advice, and the first row whose phrase occurs
 * anywhere in the text supplies both. The description puts that line, or a general one when no row
 * matches, above the account the error parser draws from the same text.
 */
#include "engine/ffmpeg/failure_explanation.h"

#include "engine/ffmpeg/ffmpeg_error_parser.h"

#include <QRegularExpression>

namespace {

struct Cause
{
    FailureExplanation::Kind kind;
    // Matched case-sensitively, so differing capitals need their own alternative, and read as
    // Latin-1, so keep it ASCII; the two texts below are UTF-8.
    const char *pattern;
    const char *summary;
    const char *advice;
};

// A disk that is full or refuses writes makes FFmpeg report the muxer's failure too, and a
// missing encoder makes it report invalid arguments: the specific causes come first.
constexpr Cause kCauses[] = {
    {FailureExplanation::Kind::noSpace, R"(No space left on device|File too large|Disk quota exceeded)",
     "디스크 공간이 부족합니다.", "출력 폴더의 공간을 확보하거나 다른 드라이브를 출력 폴더로 고른 뒤 다시 시도하세요."},
    {FailureExplanation::Kind::outOfMemory, R"(Cannot allocate memory|Out of memory|out of memory)",
     "메모리가 부족합니다.", "다른 프로그램을 닫거나 해상도를 낮추고, 동시에 실행하는 작업 수를 줄여 다시 시도하세요."},
    {FailureExplanation::Kind::permissionDenied, R"(Permission denied|Operation not permitted|Read-only file system)",
     "파일에 접근할 권한이 없습니다.", "쓸 수 있는 출력 폴더를 고르거나, 파일과 폴더의 권한을 확인하세요."},
    {FailureExplanation::Kind::outputExists, R"(already exists\. Exiting|already exists\. Overwrite)",
     "같은 이름의 출력 파일이 이미 있습니다.", "출력 파일의 이름을 바꾸거나 다른 출력 폴더를 고르세요."},
    {FailureExplanation::Kind::unsupportedCodec,
     R"(Unknown encoder|Encoder \S+ not found|Encoder not found|codec not currently supported in container|Could not find tag for codec|not supported in this container|Requested output format .+ is not|Automatic encoder selection failed|supported for WebM|Only .+ supported)",
     "선택한 코덱을 이 형식에 쓸 수 없거나, 이 FFmpeg에 없는 인코더입니다.",
     "다른 코덱이나 출력 형식을 고르세요. 하드웨어 가속을 켰다면 꺼 보세요."},
    {FailureExplanation::Kind::fileNotFound, R"(No such file or directory)", "파일을 찾을 수 없습니다.",
     "파일이 옮겨지거나 지워지지 않았는지 확인하고 목록에 다시 추가하세요."},
    {FailureExplanation::Kind::invalidData,
     R"(Invalid data found when processing input|moov atom not found|could not find codec parameters|Invalid NAL unit|EBML header parsing failed|Header missing|does not contain any stream)",
     "파일이 손상되었거나 읽을 수 없는 형식입니다.",
     "다른 플레이어에서 재생되는지 확인하고, 원본 파일을 다시 받거나 다른 파일로 시도하세요."},
};

} // namespace

std::optional<FailureExplanation> FailureExplanation::explain(const QString &stderrText)
{
    // Built on the first call and kept for later ones, in table order, so index i means the same
    // row in both lists.
    static const auto patterns = [] {
        std::vector<QRegularExpression> compiled;
        for (const Cause &cause : kCauses)
            compiled.emplace_back(QString::fromLatin1(cause.pattern));
        return compiled;
    }();
    // Row order decides, not position in the text: "Invalid data found when processing input"
    // followed later by "No space left on device" gives noSpace, the first row.
    for (std::size_t i = 0; i < std::size(kCauses); ++i) {
        if (patterns[i].match(stderrText).hasMatch()) {
            const Cause &cause = kCauses[i];
            return FailureExplanation{cause.kind, QString::fromUtf8(cause.summary), QString::fromUtf8(cause.advice)};
        }
    }
    return std::nullopt;
}

QString FailureExplanation::describe(const QString &stderrText, const QString &fallback)
{
    // The fallback goes only to the parser; it never changes the headline.
    const QString account = FFmpegErrorParser::describeFailure(stderrText, fallback);
    const std::optional<FailureExplanation> explanation = explain(stderrText);
    // A cause nobody has put into words yet still starts in the user's language.
    static const QString unknown = QStringLiteral(
        "FFmpeg가 작업을 마치지 못했습니다. 아래 FFmpeg의 설명을 확인하세요.");
    // The hardware fallback note keeps only the first line of this result, so summary and advice
    // must not contain a line break.
    return (explanation ? explanation->line() : unknown) + QLatin1Char('\n') + account;
}
