#pragma once

#include <QStringList>

// The sound fonts MIDI music is played with, in order (a later one takes precedence over an
// earlier one): SDL_SOUNDFONTS (paths separated by ':' or ';'), else the first General MIDI
// font in the support folder's sf2/, else in the machine's /usr/share/sounds/sf2.
QStringList SoundFontCandidates();
