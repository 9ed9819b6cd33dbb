#include "core/platform/completion_sound.h"

#include "core/support/debug_log.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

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
    // Detached: the sound outlives nothing the program waits for.
    if (!QProcess::startDetached(player, {sound}))
        debugLog(QStringLiteral("[CompletionSound] Could not start ") + player);
}

} // namespace platform
