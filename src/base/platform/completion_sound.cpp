#include "base/platform/completion_sound.h"

#include "base/support/debug_log.h"
#include "quorvel_version.h"

#include <canberra.h>

namespace {
QString refused(const QString &why)
{
    debugLog(QStringLiteral("[CompletionSound] Not played: ") + why);
    return why;
}
} // namespace

CanberraCompletionSound::CanberraCompletionSound()
{
    if (const int error = ca_context_create(&m_context); error != CA_SUCCESS) {
        m_context = nullptr;
        debugLog(QStringLiteral("[CompletionSound] No sound context: ") + QString::fromUtf8(ca_strerror(error)));
        return;
    }
    // Sound servers show (and let the user mute) the program by these.
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quorvel Pro", CA_PROP_APPLICATION_ID, QUORVEL_APP_ID,
                            CA_PROP_APPLICATION_ICON_NAME, QUORVEL_APP_ID, nullptr);
}

CanberraCompletionSound::~CanberraCompletionSound()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraCompletionSound::play()
{
    m_lastRefusal.clear();
    if (!m_context) {
        m_lastRefusal = refused(QStringLiteral("no sound context"));
        return;
    }
    // Read at each play: the user may have changed the theme or the switch meanwhile.
    const DesktopSoundChoices choices = desktopSoundChoices();
    if (!choices.eventSounds) {
        m_lastRefusal = refused(QStringLiteral("the desktop has event sounds switched off"));
        return;
    }
    ca_proplist *properties = nullptr;
    ca_proplist_create(&properties);
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, "complete");
    ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "Conversion finished");
    if (!choices.theme.isEmpty())
        ca_proplist_sets(properties, CA_PROP_CANBERRA_XDG_THEME_NAME, choices.theme.toUtf8().constData());
    // Asynchronous: canberra plays it on a thread of its own and the window goes on.
    const int error = ca_context_play_full(m_context, 0, properties, nullptr, nullptr);
    ca_proplist_destroy(properties);
    if (error != CA_SUCCESS)
        m_lastRefusal = refused(QString::fromUtf8(ca_strerror(error)));
}
