#pragma once

#include <QByteArray>
#include <QString>

#include <SDL_audio.h> // the types only: SDL is opened when needed (audio/SdlLibrary.h)

#include <memory>
#include <optional>

// A music file as it is handed to a decoder process: open for reading (the file itself, or
// for kinds read whole a copy of its bytes in memory), with the decoder's kind. Shared by
// every start of one track, so that it plays from its beginning again without reading the
// disc's file by name again.
class TTrackFile final
{
public:
    // kind: the decoder's (sampled, midi, module); fd is taken over.
    TTrackFile(QByteArray kind, int fd);
    // The bytes of a file read whole; EMCIDeviceError when they cannot be held.
    static std::shared_ptr<TTrackFile> FromBytes(QByteArray kind, const QByteArray &bytes);
    ~TTrackFile();
    Q_DISABLE_COPY_MOVE(TTrackFile)

    const QByteArray &Kind() const { return m_kind; }
    int Fd() const { return m_fd; }
    // What a decoder that goes wrong on this file makes of it ("Module file is damaged").
    QByteArray DamagedText() const;

private:
    QByteArray m_kind;
    int m_fd;
};

// Where the decoder process is: VORNELLE_DECODER, else vornelle-decode in the support folder,
// else beside the program.
QString DecoderProgram();

// One start of a track in a decoder process: the sound it streams back is read on a thread of
// this track's own and kept ready, a moment ahead, in the sound output's own format. The
// decoder is the file's check as well: a decoder that crashes, stops, goes quiet for too long,
// hits its limits or sends what is no stream leaves the track failed, with the text the
// player reports; the player's process is never at stake.
class TDecodedTrack final
{
public:
    // Starts the decoder. With `waitForSound`, waits until the track's first sound (or its
    // end) is ready, and raises EMCIDeviceError, with nothing left running, when it does not
    // come; else what the decoder meets at the start is the track's Failure.
    TDecodedTrack(std::shared_ptr<const TTrackFile> file, const SDL_AudioSpec &output, bool waitForSound = true);
    // Ends the decoder at once.
    ~TDecodedTrack();
    Q_DISABLE_COPY_MOVE(TDecodedTrack)

    // The length the decoder gave, in milliseconds; -1 when its format tells none; empty
    // until the decoder has told.
    std::optional<qint64> LengthMs() const;

    // On the sound output's thread: up to `len` bytes of the output's format into `out`;
    // returns how many were given (the rest is the caller's silence).
    int Fill(Uint8 *out, int len);
    // Every frame has been given out, and the decoder ended the track.
    bool Drained() const;
    // Why the track failed while it played; empty while it has not.
    QByteArray Failure() const;

    struct State;

private:
    std::unique_ptr<State> m;
};
