#include "core/platform/completion_sound.h"

#include "core/platform/helper_process.h"
#include "core/support/debug_log.h"

#include <QStandardPaths>

namespace platform {

namespace {
// The sound lasts a second or two.
constexpr std::chrono::seconds kPlayerLimit{15};
} // namespace

QString completionSoundFile()
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("sounds/freedesktop/stereo/complete.oga"));
}

void playCompletionSound()
{
    const QString player = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    const QString sound = completionSoundFile();
    if (player.isEmpty() || sound.isEmpty()) {
        debugLog(player.isEmpty() ? QStringLiteral("[CompletionSound] No sound player (paplay) found")
                                  : QStringLiteral("[CompletionSound] No completion sound in the sound theme"));
        return;
    }
    // Not waited for, but bounded: a player stuck on a dead sound server goes after a while.
    if (!HelperProcesses::instance().start(player, {sound}, kPlayerLimit))
        debugLog(QStringLiteral("[CompletionSound] Could not start ") + player);
}

} // namespace platform
