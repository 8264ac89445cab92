#pragma once

#include <QByteArray>
#include <QString>

// What a music file may be and cost before the mixer is given it. The mixer's own readers
// trust the headers of the containers they parse themselves (WAVE, AIFF), and read some
// formats whole (MIDI, modules); files beyond these bounds are refused unread.

// No General MIDI song comes near this; the synthesiser holds the whole file and its events.
inline constexpr qint64 kMaxMidiBytes = qint64(4) * 1024 * 1024;
// Tracker modules, and files of no known kind (the mixer tries them as modules), are read
// whole as well.
inline constexpr qint64 kMaxModuleBytes = qint64(16) * 1024 * 1024;
// Tag and text chunks the WAVE and AIFF readers read whole, and MP3 tags.
inline constexpr qint64 kMaxTagBytes = qint64(16) * 1024 * 1024;
// Sound channels and sample rates of real recordings.
inline constexpr int kMaxAudioChannels = 8;
inline constexpr quint32 kMinSampleRate = 1000;
inline constexpr quint32 kMaxSampleRate = 384000;
// Chunks the WAVE and AIFF readers walk through, one read each.
inline constexpr int kMaxAudioChunks = 1024;

// The reader the mixer chooses for a file: by its extension, else by its first bytes.
enum class TMusicKind { Unknown, Wave, Midi, Ogg, Opus, Flac, Mp3, Module };
TMusicKind MusicKindOf(const QString &fileName, const QByteArray &head);

// What the check of a music file found.
struct TMusicCheck
{
    QByteArray Refused; // empty when the file may be played; else the text of the failed open
    TMusicKind Kind = TMusicKind::Unknown; // the reader the mixer would choose
    QByteArray Midi; // a MIDI file's bytes, read whole to be checked: the ones to play
};
TMusicCheck CheckMusicFile(const QString &fileName);
