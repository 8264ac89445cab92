#pragma once

#include "core/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a music file may be and cost before a decoder is given it. Audio readers trust the
// headers of the containers they parse (WAVE, AIFF), search files for what is missing (Ogg,
// FLAC), and MIDI files and modules are read whole; files beyond these bounds are refused
// unread, with the reason, before a decoder process is started for them.

// No General MIDI song comes near this; the synthesiser holds the whole file and its events.
inline constexpr qint64 kMaxMidiBytes = qint64(4) * 1024 * 1024;
// Tracker modules, and files of no known kind (tried as modules), are read whole as well.
inline constexpr qint64 kMaxModuleBytes = qint64(16) * 1024 * 1024;
// Tag and text chunks the WAVE and AIFF readers read whole, and MP3 tags.
inline constexpr qint64 kMaxTagBytes = qint64(16) * 1024 * 1024;
// Sound channels and sample rates of real recordings.
inline constexpr int kMaxAudioChannels = 8;
inline constexpr quint32 kMinSampleRate = 1000;
inline constexpr quint32 kMaxSampleRate = 384000;
// Chunks the WAVE and AIFF readers walk through, one read each.
inline constexpr int kMaxAudioChunks = 1024;

// The reader a file is given: by its extension, else by its first bytes.
enum class TMusicKind { Unknown, Wave, Midi, Ogg, Opus, Flac, Mp3, Module };
TMusicKind MusicKindOf(const QString &fileName, const QByteArray &head);

// What the check of a music file found.
struct TMusicCheck
{
    // Why the file is not played; none when it may be. A read of the file that failed has
    // the system's error number as its code; a file refused for what it holds has code 0 and
    // the text of the failed open as its message.
    std::optional<TReadError> Refused;
    TMusicKind Kind = TMusicKind::Unknown; // the reader it is given
    QByteArray Midi; // a MIDI file's bytes, read whole to be checked: the ones to play
};
TMusicCheck CheckMusicFile(const QString &fileName);
