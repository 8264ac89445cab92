#include "audio/ModuleCheck.h"

#include "system/Isolated.h"
#include "audio/MusicFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <libmodplug/modplug.h>

#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// How long the child plays the module. The library renders simple modules several hundred
// times faster than real time and dense ones about fifty times, so this covers the first
// half minute to minutes of a song; longer songs are played unchecked past that point. The
// check runs where the track is opened, so this is also what a module track may add to it.
constexpr int kPlayMilliseconds = 500;
// Loading a module takes milliseconds. The library's MIDI reader waits, a second at a time,
// while it believes another load is under way, and a load that failed can leave it believing
// so for good: a file it cannot read is therefore never given to it in this process, and a
// load that takes longer than this in the child would take as long again here.
constexpr int kLoadMilliseconds = 300;
// The child's whole budget: loading, playing, and its own start.
constexpr int kWallMilliseconds = kLoadMilliseconds + kPlayMilliseconds + 700;

const char kDamaged[] = "Module file is damaged";
const char kStuck[] = "Module file takes too long to read";
const char kUnchecked[] = "Module file cannot be checked";

// The file's bytes in the child, ending where an unreadable page begins and beginning after
// one: a loader that reads past either end fails in the child, wherever the mixer's own copy
// will lie.
class TFencedBytes final
{
public:
    explicit TFencedBytes(const QByteArray &bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t size = size_t(bytes.size());
        const size_t span = (size + page - 1) / page * page;
        m_length = span + 2 * page;
        void *area = mmap(nullptr, m_length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        m_area = static_cast<char *>(area);
        if (span > 0 && mprotect(m_area + page, span, PROT_READ | PROT_WRITE) != 0)
            throw std::bad_alloc();
        m_data = m_area + page + (span - size);
        std::memcpy(m_data, bytes.constData(), size);
    }
    ~TFencedBytes() { munmap(m_area, m_length); }
    TFencedBytes(const TFencedBytes &) = delete;
    TFencedBytes &operator=(const TFencedBytes &) = delete;

    const char *Data() const { return m_data; }

private:
    char *m_area = nullptr;
    size_t m_length = 0;
    char *m_data = nullptr;
};

// In the child: the library's settings as the mixer sets them for this output, then the
// file loaded and played; empty when it played, else why it is refused.
QByteArray loadAndPlay(const QByteArray &bytes, int frequency, int channels)
{
    ModPlug_Settings settings;
    ModPlug_GetSettings(&settings);
    settings.mFlags = MODPLUG_ENABLE_OVERSAMPLING;
    settings.mChannels = channels > 1 ? 2 : 1;
    settings.mBits = 16;
    settings.mFrequency = frequency;
    settings.mResamplingMode = MODPLUG_RESAMPLE_FIR;
    settings.mLoopCount = 0;
    ModPlug_SetSettings(&settings);
    const TFencedBytes fenced(bytes);
    QElapsedTimer clock;
    clock.start();
    ModPlugFile *file = ModPlug_Load(fenced.Data(), int(bytes.size()));
    const bool slow = clock.elapsed() > kLoadMilliseconds;
    if (!file || slow) {
        if (file)
            ModPlug_Unload(file);
        return slow ? kStuck : kDamaged;
    }
    std::vector<char> buffer(16384);
    clock.restart();
    while (clock.elapsed() < kPlayMilliseconds && ModPlug_Read(file, buffer.data(), int(buffer.size())) > 0) {
    }
    ModPlug_Unload(file);
    return {};
}

QByteArray verdictOf(const QByteArray &bytes, int frequency, int channels)
{
    TIsolationLimits limits;
    limits.WallMilliseconds = kWallMilliseconds;
    limits.CpuSeconds = kWallMilliseconds / 1000 + 1;
    const TIsolatedResult result = RunIsolated([&] { return loadAndPlay(bytes, frequency, channels); }, limits);
    switch (result.Status) {
    case TIsolatedResult::Done:
        return result.Output;
    case TIsolatedResult::TimedOut:
        return kStuck;
    case TIsolatedResult::Refused:
    case TIsolatedResult::Failed:
        return kDamaged;
    case TIsolatedResult::NotRun:
        break;
    }
    return kUnchecked;
}

} // namespace

TCheckedModule CheckModule(const QString &fileName, int frequency, int channels)
{
    TCheckedModule checked;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        checked.Refused = "The specified file cannot be opened";
        return checked;
    }
    checked.Bytes = file.read(kMaxModuleBytes + 1);
    if (checked.Bytes.size() > kMaxModuleBytes) {
        checked.Refused = "Module file too large (" + QByteArray::number(file.size()) + " bytes)";
        return checked;
    }
    // Checked each time it is opened: the library keeps state between loads, so a verdict
    // given before holds only for that moment.
    checked.Refused = verdictOf(checked.Bytes, frequency, channels);
    return checked;
}
