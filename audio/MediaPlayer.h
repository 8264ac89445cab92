#pragma once

#include "audio/DeviceError.h"
#include "audio/MusicAhead.h" // what a player's Open takes

#include <QObject>
#include <QString>

#include <memory>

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

private:
    struct Device; // one opened file; the sound output plays the current one

    void CheckDevice() const;

    QString m_fileName;
    mutable std::unique_ptr<Device> m_device;
};

// Whether the sound output is open (players open it with their first file).
bool AudioOutputOpen();
