#pragma once

#include <QString>

// What the desktop says about event sounds. GNOME-family desktops keep it in GSettings
// (org.gnome.desktop.sound); elsewhere the defaults stand: sounds on, the theme libcanberra
// picks (freedesktop).
struct DesktopSoundChoices
{
    bool eventSounds = true;
    QString theme; // empty: libcanberra's default
};
DesktopSoundChoices desktopSoundChoices();

// The sound at the end of a batch.
class CompletionSound
{
public:
    virtual ~CompletionSound() = default;
    // Returns at once; nothing plays where the desktop has no sound or has event sounds off.
    virtual void play() = 0;
};

struct ca_context;

// The desktop sound theme's "complete" event through libcanberra, which finds the sound in
// the user's theme (falling back to freedesktop's) and plays it through the sound server.
// The desktop's switch for event sounds is honoured: switched off, nothing plays.
class CanberraCompletionSound final : public CompletionSound
{
public:
    CanberraCompletionSound();
    ~CanberraCompletionSound() override;
    CanberraCompletionSound(const CanberraCompletionSound &) = delete;
    CanberraCompletionSound &operator=(const CanberraCompletionSound &) = delete;

    void play() override;
    // Why the last play() played nothing (also in the debug log); empty when the sound was
    // handed to the sound system.
    const QString &lastRefusal() const { return m_lastRefusal; }

private:
    ca_context *m_context = nullptr;
    QString m_lastRefusal;
};
