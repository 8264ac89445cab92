#pragma once

#include "audio/DeviceError.h"

#include <QObject>
#include <QString>

#include <memory>

class TMusicAhead;

// The invisible media player: one music file at a time, played in the background. Each file
// is decoded by a decoder process of its own (audio/DecoderProcess.h); a file that makes its
// decoder fail while it plays is closed, and the next call that asks about it raises why.
class TMediaPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMediaPlayer)

public:
    explicit TMediaPlayer(QObject *parent = nullptr);
    ~TMediaPlayer() override;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Closes an open device, then opens FileName; EMCIDeviceError on failure (nothing open).
    // When `ahead` began opening that same file, what it opened is taken, without waiting
    // for it: until its opening has finished the track plays silence, at position 0 and of
    // unknown length (-1), and what the opening met is raised by the first call after it.
    void Open(TMusicAhead *ahead = nullptr);

    // Starts playing from the current position and returns at once.
    void Play();
    // Stops and keeps the device; EMCIDeviceError("No MCI device open") when none is open.
    void Stop();
    // Does nothing when no device is open.
    void Close();
    bool IsOpen() const;
    // Position and length in milliseconds; Length throws when no device is open. Where a
    // format reports no length (MIDI), Length is -1 until the track has ended and equals
    // Position from then on.
    qint64 Position() const;
    qint64 Length() const;

    struct Device; // one opened file; the sound output's thread plays the current one

private:
    void CheckDevice() const;

    QString m_fileName;
    mutable std::unique_ptr<Device> m_device;
};

// Whether the sound output is open (players open it with their first file).
bool AudioOutputOpen();

// A music file opened on a thread of its own, so that the window never waits for the disc:
// the sound output opened, the file checked and its decoder started. A player's Open of that
// file given this takes what is ready (waiting for it, when it is not) and raises, there,
// what the opening met. Lives on the user-interface thread; dropped, it does not wait for
// the opening, and the sound output that it opened and nothing else uses is closed when the
// opening is over.
class TMusicAhead final
{
public:
    explicit TMusicAhead(const QString &fileName);
    ~TMusicAhead();
    Q_DISABLE_COPY_MOVE(TMusicAhead)

    // Whether the opening is over, so that a player's Open takes it without waiting.
    bool Ready() const;

private:
    friend class TMediaPlayer;
    struct Job;
    std::shared_ptr<Job> m_job;
};
