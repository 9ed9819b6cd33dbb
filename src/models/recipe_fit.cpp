/*
 * Checks whether a recipe's output container can hold the codecs chosen for it, and words the
 * refusal. recipeMismatch() tests video before audio and returns at the first misfit, so a recipe
 * that fails on both reports the video codec only. The two text helpers are templates, which lets
 * the video and audio codec enumerations share one wording.
 */
#include "models/recipe_fit.h"

#include "models/convert_settings.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <QStringList>

namespace {

template<class Codec>
QString namesOf(const QList<Codec> &codecs)
{
    QStringList names;
    for (const Codec codec : codecs)
        names << quorvel::displayName(codec);
    return names.join(QStringLiteral(", "));
}

template<class Codec>
QString refusalText(ContainerFormat format, Codec codec, const QString &kind, const QList<Codec> &fitting)
{
    QString text = QStringLiteral("%1 파일에는 %2 %3 스트림을 담을 수 없습니다.")
                       .arg(quorvel::displayName(format), quorvel::displayName(codec), kind);
    // When no codec of this kind fits the container, the sentence ends without a suggestion
    // instead of showing a label with nothing after it.
    if (!fitting.isEmpty())
        text += QStringLiteral(" 맞는 코덱: ") + namesOf(fitting);
    return text;
}

} // namespace

namespace quorvel {

std::optional<QString> recipeMismatch(const ConvertSettings &settings)
{
    const ContainerFormat format = settings.outputFormat;
    // An animated GIF is always encoded as GIF; the chosen video codec does not apply to it.
    if (takesVideo(format) && format != ContainerFormat::gif && settings.videoSettings
        && !settings.videoSettings->copyStream && !fits(format, settings.videoSettings->codec))
        return refusalText(format, settings.videoSettings->codec, QStringLiteral("비디오"), videoCodecsFor(format));
    const AudioSettings &audio = settings.audioSettings;
    // Copied or removed audio is passed over, because the chosen codec would encode nothing.
    if (takesAudio(format) && !audio.copyStream && !audio.removeAudio && !fits(format, audio.codec))
        return refusalText(format, audio.codec, QStringLiteral("오디오"), audioCodecsFor(format));
    return std::nullopt;
}

} // namespace quorvel
