#include "audio/MediaPlayer.h"

#include "audio/MusicOpening.h"
#include "audio/SoundOutput.h"
#include "stream/DecodedStream.h"

#include <cstring>

namespace {

const char kNoDevice[] = "No MCI device open";

} // namespace

// One opened file, played by a decoder process. Played out is measured in the output's
// frames, so position and length agree with what has been heard; a format that tells no
// length (MIDI) has one once it has ended.
struct TMediaPlayer::Device
{
    Device(std::shared_ptr<const TTrackFile> file, std::unique_ptr<TDecodedTrack> track);
    ~Device();
    Q_DISABLE_COPY_MOVE(Device)

    bool IsCurrent() const { return output.IsPlaying(feed); }
    bool Running() const { return started && !feed.paused && !ended && IsCurrent(); }
    bool Drained() const { return feed.track->Drained(); }
    qint64 PlayedMs() const { return output.PlayedMs(feed); }
    qint64 LengthMs();
    void RaiseFailure() const;
    void NoticeEnd();
    void Start();

    TSoundOutput &output = TSoundOutput::Process();
    QString fileName; // named in a failure to read it
    std::shared_ptr<const TTrackFile> file;
    TSoundOutput::TFeed feed; // the track, replaced through the output
    static constexpr qint64 kLengthToCome = -2;
    qint64 lengthMs;
    bool started = false;
    bool ended = false;
    qint64 endMs = 0;
};

TMediaPlayer::Device::Device(std::shared_ptr<const TTrackFile> file, std::unique_ptr<TDecodedTrack> track)
    : file(std::move(file))
    , feed{std::move(track)}
    , lengthMs(kLengthToCome)
{
    output.FileOpened();
}

TMediaPlayer::Device::~Device()
{
    // (The output may not be open yet while an opening ahead is pending.)
    output.Unplug(feed);
    feed.track.reset();
    output.FileClosed();
}

// The length, once the decoder has told it (a track opened ahead may still be waiting
// for its decoder's first sound).
qint64 TMediaPlayer::Device::LengthMs()
{
    if (lengthMs == kLengthToCome)
        lengthMs = feed.track->LengthMs().value_or(kLengthToCome);
    return lengthMs == kLengthToCome ? -1 : lengthMs;
}

// A failure of the decoder while the track plays ends it: raised once, by the call that
// meets it, and the device is closed by its player.
void TMediaPlayer::Device::RaiseFailure() const
{
    const QByteArray failure = feed.track->Failure();
    if (failure.startsWith(DecodedStream::kReadFailure))
        throw EMCIDeviceError("Cannot read file ", fileName,
                              ": " + failure.mid(qsizetype(std::strlen(DecodedStream::kReadFailure))));
    if (!failure.isEmpty())
        throw EMCIDeviceError(QByteArray(), QString::fromUtf8(failure));
}

void TMediaPlayer::Device::NoticeEnd()
{
    if (!Running() || !Drained())
        return;
    endMs = LengthMs() >= 0 ? LengthMs() : PlayedMs();
    ended = true;
}

// Plays from the start: a new decoder when this one has been played from before.
void TMediaPlayer::Device::Start()
{
    std::unique_ptr<TDecodedTrack> fresh;
    if (started)
        fresh = std::make_unique<TDecodedTrack>(file, output.Format());
    output.Play(feed, std::move(fresh));
    started = true;
}

TMediaPlayer::TMediaPlayer(QObject *parent)
    : QObject(parent)
{
    TSoundOutput::Process().PlayerMade();
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
    TSoundOutput::Process().PlayerGone();
}

bool AudioOutputOpen()
{
    return TSoundOutput::Process().IsOpen();
}

void TMediaPlayer::Open(TMusicAhead *ahead)
{
    Close();
    TLoadedMusic loaded = ahead && ahead->Opens(m_fileName) ? ahead->Take() : LoadMusic(m_fileName, true);
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    m_device = std::make_unique<Device>(std::move(loaded.file), std::move(loaded.track));
    m_device->fileName = m_fileName;
}

// A device whose opening or decoder failed is closed, and the failure raised.
void TMediaPlayer::CheckDevice() const
{
    try {
        m_device->RaiseFailure();
    } catch (...) {
        m_device.reset();
        throw;
    }
}

void TMediaPlayer::Play()
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return; // already at its end, and nothing rewinds
    if (d.Running())
        return;
    if (d.LengthMs() == 0) {
        // Nothing to play: at its end at once.
        d.started = d.ended = true;
        d.endMs = 0;
        return;
    }
    if (d.IsCurrent() && d.feed.paused) {
        d.output.SetPaused(d.feed, false);
    } else {
        // Either never played, or another player took the output meanwhile: from the start.
        try {
            d.Start();
        } catch (...) {
            m_device.reset();
            throw;
        }
    }
}

void TMediaPlayer::Stop()
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    Device &d = *m_device;
    d.NoticeEnd();
    if (!d.Running())
        return;
    // Paused rather than halted, so that the next Play goes on from here.
    d.output.SetPaused(d.feed, true);
}

void TMediaPlayer::Close()
{
    m_device.reset();
}

bool TMediaPlayer::IsOpen() const
{
    return bool(m_device);
}

qint64 TMediaPlayer::Position() const
{
    if (!m_device)
        return 0;
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    if (d.ended)
        return d.endMs;
    if (!d.started)
        return 0;
    // The end is reported once the output has played the track out.
    const qint64 ms = d.PlayedMs();
    return d.LengthMs() > 0 ? qMin(ms, d.LengthMs() - 1) : ms;
}

qint64 TMediaPlayer::Length() const
{
    if (!m_device)
        throw EMCIDeviceError(kNoDevice);
    CheckDevice();
    Device &d = *m_device;
    d.NoticeEnd();
    return d.ended ? d.endMs : d.LengthMs();
}
