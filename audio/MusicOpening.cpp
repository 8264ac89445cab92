#include "audio/MusicOpening.h"

#include "audio/DeviceError.h"
#include "audio/MusicFile.h"
#include "audio/SoundOutput.h"
#include "core/SysUtils.h"
#include "stream/DecodedStream.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The file as the decoder gets it: MIDI files and modules are read whole here (the check
// read a MIDI file already), within their limits; other kinds are read by the decoder as it
// plays, from the file opened here.
std::shared_ptr<const TTrackFile> handOver(const QString &fileName, const TMusicCheck &check)
{
    switch (check.Kind) {
    case TMusicKind::Midi:
        return TTrackFile::FromBytes(DecodedStream::kMidi, check.Midi);
    case TMusicKind::Module:
    case TMusicKind::Unknown: {
        TReadResult read = ReadFileBytes(fileName, kMaxModuleBytes + 1);
        if (!read.ok() && (read.error().code == ENOENT || read.error().code == EACCES))
            throw EMCIDeviceError("The specified file cannot be opened");
        if (!read.ok())
            throw EMCIDeviceError("Cannot read file ", fileName, ": " + read.error().message);
        const QByteArray bytes = std::move(read).value();
        if (bytes.size() > kMaxModuleBytes)
            throw EMCIDeviceError("Module file too large (" + QByteArray::number(bytes.size()) + " bytes)");
        return TTrackFile::FromBytes(DecodedStream::kModule, bytes);
    }
    default:
        break;
    }
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EMCIDeviceError("The specified file cannot be opened");
    fcntl(fd, F_SETFL, 0); // the decoder's reads may wait for the medium
    return std::make_shared<TTrackFile>(DecodedStream::kSampled, fd);
}

} // namespace

TLoadedMusic LoadMusic(const QString &fileName, bool waitForSound)
{
    TLoadedMusic loaded;
    try {
        // Only a regular file: a pipe or a device named by a disc would block the program.
        if (!QFileInfo(fileName).isFile())
            throw EMCIDeviceError("The specified file was not found or is not a file");
        // What a decoder would trust blindly, or read whole, is checked first.
        const TMusicCheck check = CheckMusicFile(fileName);
        if (check.Refused && check.Refused->code != 0)
            throw EMCIDeviceError("Cannot read file ", fileName, ": " + check.Refused->message);
        if (check.Refused)
            throw EMCIDeviceError(check.Refused->message);
        TSoundOutput &output = TSoundOutput::Process();
        loaded.openedAudio = output.Open();
        loaded.file = handOver(fileName, check);
        loaded.track = std::make_unique<TDecodedTrack>(loaded.file, output.Format(), waitForSound);
    } catch (...) {
        loaded.error = std::current_exception();
    }
    return loaded;
}
