#include "platform/ModuleCheck.h"

#include "platform/Isolated.h"
#include "platform/MusicFile.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <libmodplug/modplug.h>

#include <mutex>
#include <vector>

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

// Verdicts of this run, by content and output format.
std::mutex g_verdictsMutex;
QHash<QByteArray, QByteArray> g_verdicts;
constexpr qsizetype kMaxVerdicts = 256;

// In the child: the library's settings as the mixer sets them for this output, then the
// file loaded and played.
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
    QElapsedTimer clock;
    clock.start();
    ModPlugFile *file = ModPlug_Load(bytes.constData(), int(bytes.size()));
    const bool slow = clock.elapsed() > kLoadMilliseconds;
    if (!file)
        return slow ? "slow" : "unread";
    if (slow) {
        ModPlug_Unload(file);
        return "slow";
    }
    std::vector<char> buffer(16384);
    clock.restart();
    while (clock.elapsed() < kPlayMilliseconds && ModPlug_Read(file, buffer.data(), int(buffer.size())) > 0) {
    }
    ModPlug_Unload(file);
    return "played";
}

QByteArray verdictOf(const QByteArray &bytes, int frequency, int channels)
{
    TIsolationLimits limits;
    limits.WallMilliseconds = kWallMilliseconds;
    limits.CpuSeconds = kWallMilliseconds / 1000 + 1;
    const TIsolatedResult result = RunIsolated([&] { return loadAndPlay(bytes, frequency, channels); }, limits);
    switch (result.Status) {
    case TIsolatedResult::Done:
        if (result.Output == "slow")
            return kStuck;
        return result.Output == "unread" ? QByteArray(kDamaged) : QByteArray();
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
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(checked.Bytes);
    hash.addData(QByteArray::number(frequency) + '/' + QByteArray::number(channels));
    const QByteArray key = hash.result();
    {
        const std::lock_guard lock(g_verdictsMutex);
        const auto known = g_verdicts.constFind(key);
        if (known != g_verdicts.cend()) {
            checked.Refused = *known;
            return checked;
        }
    }
    checked.Refused = verdictOf(checked.Bytes, frequency, channels);
    if (checked.Refused != kUnchecked) {
        const std::lock_guard lock(g_verdictsMutex);
        if (g_verdicts.size() >= kMaxVerdicts)
            g_verdicts.clear();
        g_verdicts.insert(key, checked.Refused);
    }
    return checked;
}
