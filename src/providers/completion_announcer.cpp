/*
 * Waits for a conversion batch to end and then, depending on the settings, notifies, plays a sound
 * and opens the output folder.
 */
#include "providers/completion_announcer.h"

#include "base/platform/completion_sound.h"
#include "base/platform/desktop_notifier.h"
#include "base/platform/reveal_file.h"
#include "providers/convert_provider.h"
#include "providers/settings_provider.h"

CompletionAnnouncer::CompletionAnnouncer(ConvertProvider &convert, const SettingsProvider &settings,
                                         DesktopNotifier &notifier, CompletionSound &sound, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_notifier(notifier)
    , m_sound(sound)
{
    connect(&convert, &ConvertProvider::batchEnded, this, &CompletionAnnouncer::announce);
}

// The settings are read when the batch ends, so a switch changed during the conversion still
// counts.
void CompletionAnnouncer::announce(const BatchOutcome &outcome)
{
    // Cancelled tasks are left out of the sum: 3 cancelled give 0 and stay silent, while a single
    // failure is announced.
    if (outcome.stoppedByUser || outcome.completed + outcome.failed == 0)
        return;
    if (m_settings.notifyOnComplete())
        m_notifier.notify(summaryText(outcome), bodyText(outcome));
    if (m_settings.soundOnComplete())
        m_sound.play();
    // The first output stands for the folder: the file manager opens there with it selected.
    if (m_settings.openFolderOnComplete() && !outcome.outputPaths.isEmpty())
        platform::revealFile(outcome.outputPaths.first());
}

QString CompletionAnnouncer::summaryText(const BatchOutcome &outcome)
{
    // One failure is enough for the second title; the counts are in the body.
    return outcome.failed == 0 ? QStringLiteral("변환이 모두 끝났습니다")
                               : QStringLiteral("변환이 끝났습니다 (일부 실패)");
}

QString CompletionAnnouncer::bodyText(const BatchOutcome &outcome)
{
    return QStringLiteral("완료 %1개, 실패 %2개").arg(outcome.completed).arg(outcome.failed);
}
