/*
 * Holds the fixed wording and choice lists behind a recipe, and works out from the settings which
 * kind of work to announce. Each list is a function-local static, built on the first call and
 * handed out by const reference, so callers share one copy that lives until the program ends. No
 * other state is kept and the functions can be called in any order.
 */
#include "widgets/convert/recipe_text.h"

#include "models/convert_settings.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <QStringList>

namespace recipetext {

const QList<PresetText> &presets()
{
    static const QList<PresetText> list{
        {ConvertPreset::smartphone, QStringLiteral("스마트폰"), QStringLiteral("phone_android"),
         QStringLiteral("H.264, 1080p, 적당한 품질")},
        {ConvertPreset::messenger, QStringLiteral("메신저"), QStringLiteral("chat_bubble"),
         QStringLiteral("작은 파일, 빠른 전송")},
        {ConvertPreset::email, QStringLiteral("이메일"), QStringLiteral("mail"),
         QStringLiteral("10MB 이하, 첨부파일용")},
        {ConvertPreset::youtube, QStringLiteral("YouTube"), QStringLiteral("play_circle"),
         QStringLiteral("고품질, YouTube 업로드용")},
        {ConvertPreset::mp3Extract, QStringLiteral("MP3 추출"), QStringLiteral("music_note"),
         QStringLiteral("오디오만 추출 (MP3 320kbps)")},
        {ConvertPreset::flacExtract, QStringLiteral("FLAC 추출"), QStringLiteral("graphic_eq"),
         QStringLiteral("오디오만 추출 (무손실)")},
        {ConvertPreset::lossless, QStringLiteral("무손실 복사"), QStringLiteral("auto_awesome"),
         QStringLiteral("재인코딩 없이 복사")},
    };
    return list;
}

const PresetText &presetText(ConvertPreset preset)
{
    // The returned reference points into the shared list. A preset without an entry gets the first
    // one, the smartphone texts, so a new enum value needs its own row above.
    for (const PresetText &text : presets())
        if (text.preset == preset)
            return text;
    return presets().constFirst();
}

Workflow workflow(const ConvertSettings &settings)
{
    const QString container = quorvel::displayName(settings.outputFormat);
    // The first match wins, so the order of these tests matters. With an audio container the video
    // settings are not looked at, even if they still ask for a stream copy.
    if (!quorvel::isVideoFormat(settings.outputFormat))
        return {container + QStringLiteral(" 오디오 추출"),
                QStringLiteral("비디오 스트림을 제거하고 오디오만 추출하는 작업 흐름입니다."),
                QStringLiteral("library_music")};
    const auto &video = settings.videoSettings;
    // Both streams have to be copied to count as lossless. Copied video with re-encoded audio
    // falls through to the cases below.
    if (video && video->copyStream && settings.audioSettings.copyStream)
        return {QStringLiteral("무손실 복사"), QStringLiteral("재인코딩 없이 최대한 빠르게 원본 스트림을 복사합니다."),
                QStringLiteral("auto_awesome")};
    // Absent video settings count as a standard conversion, and testing for them first keeps the
    // right-hand side from dereferencing nothing. Only the target size mode gets past this point.
    if (!video || video->qualityMode != QualityMode::targetSize)
        return {container + QStringLiteral(" 변환"),
                QStringLiteral("포맷, 저장 위치, 코덱과 품질을 정한 뒤 한 번에 실행하는 표준 변환 흐름입니다."),
                QStringLiteral("sync")};
    return {QStringLiteral("용량 목표 변환"), QStringLiteral("목표 크기를 우선하는 압축 중심 변환입니다."),
            QStringLiteral("sync")};
}

const QList<ContainerFormat> &videoContainers()
{
    static const QList<ContainerFormat> list{ContainerFormat::mp4, ContainerFormat::mkv, ContainerFormat::webm,
                                             ContainerFormat::mov, ContainerFormat::avi, ContainerFormat::ts,
                                             ContainerFormat::flv, ContainerFormat::gif};
    return list;
}

const QList<ContainerFormat> &audioContainers()
{
    static const QList<ContainerFormat> list{ContainerFormat::mp3, ContainerFormat::m4a, ContainerFormat::flac,
                                             ContainerFormat::wav, ContainerFormat::ogg};
    return list;
}

QString extensionTag(ContainerFormat format)
{
    // Drops the first character unseen, so it relies on the extension starting with its dot:
    // ".mkv" becomes "MKV".
    return quorvel::primaryExtension(format).mid(1).toUpper();
}

} // namespace recipetext
