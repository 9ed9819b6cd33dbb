#pragma once

#include <QString>

namespace platform {

// The desktop sound theme's "complete" sound (freedesktop theme), or empty when no theme
// installed one.
QString completionSoundFile();

// Plays the completion sound through the sound server's player ("paplay", which PipeWire
// and PulseAudio both serve) and returns at once. Without a player or a sound file nothing
// plays and the debug log says why.
void playCompletionSound();

} // namespace platform
