#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

// MIDI music, rendered by a synthesizer of our own into the mixer's music stream. The
// synthesizer and its General MIDI sound font are made once, by the first MIDI track opened
// on an open sound output, and kept for every later one: a track then costs only the reading
// of its own file. The sound font's samples are read as the music asks for each instrument.
//
// A track takes the mixer's music stream from Start until it is dropped or another music
// (of any kind) starts; the mixer's own music must be halted before a track starts. Every
// call but the destructor is made with the sound output open.
class TMidiTrack final
{
public:
    // The bytes of a checked MIDI file; EMCIDeviceError when there is no synthesizer (no
    // sound font, or the library refuses it) or the player refuses the bytes.
    explicit TMidiTrack(const QByteArray &bytes);
    ~TMidiTrack();
    Q_DISABLE_COPY_MOVE(TMidiTrack)

    // From the beginning.
    void Start();
    // Pause keeps everything where it is, notes sounding included; Resume goes on from there.
    void Pause();
    void Resume();
    // Until the track has played to its end (a paused track is still playing).
    bool Playing() const;

    struct State; // the player and where it stands

private:
    std::unique_ptr<State> m;
};

// The sound fonts looked for, in order: SDL_SOUNDFONTS (paths separated by ':' or ';'), then
// the support folder's sf2/, then the machine's /usr/share/sounds/sf2.
QStringList SoundFontCandidates();

// Drops the synthesizer, once no track is left; the sound output is about to close.
void ReleaseMidiSynth();
