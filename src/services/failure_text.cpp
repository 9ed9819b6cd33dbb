/*
 * Maps an exception to a fixed Korean cause and, where useful, the original wording. Both public
 * wordings go through tell(), which picks the cause by exception type first and then by error code
 * or message text; failureText joins the two parts and failureSummary keeps the first. Because
 * many branches compare English message text, rewording a message where it is thrown silently
 * moves it to a more general cause.
 */
#include "services/failure_text.h"

#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/ffmpeg_exception.h"
#include "engine/ffmpeg/ffprobe_exception.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kNoFFmpeg = QStringLiteral("FFmpeg를 찾을 수 없습니다. 설정에서 FFmpeg를 설치하세요.");
const QString kNoFFprobe = QStringLiteral("FFprobe를 찾을 수 없습니다. 설정에서 FFmpeg를 설치하세요.");
const QString kNoInput = QStringLiteral("파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요.");
const QString kNotRegular = QStringLiteral("일반 파일이 아닙니다(폴더, 파이프 또는 장치). 미디어 파일을 고르세요.");
const QString kUnreadable = QStringLiteral(
    "미디어 파일로 읽을 수 없습니다. 손상되었거나 지원하지 않는 형식입니다. 다른 파일을 선택하세요.");
const QString kBadName = QStringLiteral(
    "파일 이름을 읽을 수 없습니다(UTF-8이 아닌 이름). 파일 이름을 바꾼 뒤 다시 시도하세요.");
const QString kSameFile = QStringLiteral("결과 파일이 원본 파일과 같습니다. 다른 이름이나 위치를 고르세요.");
const QString kDownload = QStringLiteral("내려받지 못했습니다. 인터넷 연결과 주소를 확인한 뒤 다시 시도하세요.");
const QString kChecksum = QStringLiteral(
    "받은 파일이 게시된 것과 다릅니다(체크섬 불일치). 받는 중에 손상되었을 수 있으니 다시 시도하세요.");
const QString kNoPlugin = QStringLiteral("그런 확장 기능이 없습니다. 확장 기능 목록에서 이름을 확인하세요.");
const QString kUnknown = QStringLiteral("작업을 마치지 못했습니다. 아래 내용을 확인한 뒤 다시 시도하세요.");

struct Told
{
    QString summary;
    QString detail; // the program's own words, may be empty
};

// The first line of FFprobe's complaint is the useful one ("Invalid data found when
// processing input"); the rest repeats the file name and build flags.
QString firstLine(const QString &text)
{
    // Blank lines are skipped, so "\n  Invalid data\nmore" yields "Invalid data"; text with
    // nothing but white space yields an empty string.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString messageWithDetail(const QuorvelException &failure)
{
    const QString detail = failure.details() ? firstLine(*failure.details()) : QString();
    // Missing and blank details are treated alike, so no colon is added with nothing after it.
    if (detail.isEmpty())
        return failure.message();
    return failure.message() + QStringLiteral(": ") + detail;
}

Told tell(const std::exception &failure)
{
    // The derived types are tried first: both are also QuorvelException, so the general branch
    // placed higher would take them and report, for example, an unreadable media file as an
    // unknown failure.
    if (const auto *ffmpeg = dynamic_cast<const FFmpegException *>(&failure)) {
        if (ffmpeg->code() == FFmpegErrorCode::binaryNotFound)
            return {kNoFFmpeg, {}};
        if (ffmpeg->code() == FFmpegErrorCode::inputNotFound)
            return {kNoInput, ffmpeg->details().value_or(QString())};
        return {kUnknown, messageWithDetail(*ffmpeg)};
    }
    if (const auto *probe = dynamic_cast<const FFprobeException *>(&failure)) {
        if (probe->message().startsWith(QLatin1String("FFprobe not found")))
            return {kNoFFprobe, {}};
        if (probe->message() == QLatin1String("File not found"))
            return {kNoInput, probe->details().value_or(QString())};
        if (probe->message() == QLatin1String("Not a regular file"))
            return {kNotRegular, probe->details().value_or(QString())};
        // Whatever else FFprobe reports is put down to the media file itself, with its message and
        // first detail line kept as the clue.
        return {kUnreadable, messageWithDetail(*probe)};
    }
    if (const auto *ours = dynamic_cast<const QuorvelException *>(&failure)) {
        const QString &message = ours->message();
        if (message.startsWith(QLatin1String("FFmpeg not found")))
            return {kNoFFmpeg, {}};
        if (message.startsWith(QLatin1String("Input file not found")))
            return {kNoInput, message};
        if (message.startsWith(QLatin1String("Input is not a regular file")))
            return {kNotRegular, message};
        if (message.startsWith(QLatin1String("The file name is not valid UTF-8")))
            return {kBadName, message};
        if (message.startsWith(QLatin1String("Output file is the same as")))
            return {kSameFile, {}};
        // The cut is at the first colon, which here follows "Security", so the detail starts with
        // "Checksum mismatch".
        if (message.startsWith(QLatin1String("Security: Checksum mismatch")))
            return {kChecksum, message.mid(message.indexOf(QLatin1Char(':')) + 1).trimmed()};
        if (message.startsWith(QLatin1String("Plugin not found")))
            return {kNoPlugin, message};
        // "Download failed: timeout" leaves "timeout"; with no colon indexOf gives -1, the cut
        // starts at 0 and the whole message is kept.
        if (message.startsWith(QLatin1String("Download failed")))
            return {kDownload, message.mid(message.indexOf(QLatin1Char(':')) + 1).trimmed()};
        // Our own Korean messages (an archive without FFmpeg in it) say it already.
        if (hasHangul(message))
            return {message, {}};
        return {kUnknown, messageWithDetail(*ours)};
    }
    // Exceptions outside the QuorvelException family offer only what(), which is read as UTF-8.
    return {kUnknown, QString::fromUtf8(failure.what())};
}

} // namespace

QString failureText(const std::exception &failure)
{
    const Told told = tell(failure);
    return told.detail.isEmpty() ? told.summary : told.summary + QLatin1Char('\n') + told.detail;
}

QString failureSummary(const std::exception &failure)
{
    return tell(failure).summary;
}

bool hasHangul(const QString &text)
{
    // One precomposed syllable (U+AC00 to U+D7A3) is enough; separate jamo such as U+3131 do not
    // count, and empty text gives false.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}
