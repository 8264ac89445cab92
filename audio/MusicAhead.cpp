#include "audio/MusicAhead.h"

#include "audio/MusicOpening.h"
#include "audio/SoundOutput.h"
#include "core/OffThread.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// An opening's result, given back: the output it opened goes again, unless a file plays on it
// meanwhile or another opening under way may play on it. On the main thread, where players
// open and close files.
void releaseOpening(TLoadedMusic &loaded)
{
    loaded.track.reset();
    TSoundOutput::Process().OpeningGivenBack(loaded.openedAudio);
}

} // namespace

// Shared by the opening's thread and its owner; an owner that goes first leaves the result to
// be given back when it comes.
struct TMusicAhead::Job
{
    QString fileName;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool dropped = false;
    std::optional<TLoadedMusic> loaded;
};

TMusicAhead::TMusicAhead(const QString &fileName)
    : m_job(std::make_shared<Job>())
{
    m_job->fileName = fileName;
    TSoundOutput::Process().OpeningBegun();
    RunOffThread([job = m_job] {
        TLoadedMusic loaded = LoadMusic(job->fileName, false);
        std::unique_lock lock(job->mutex);
        if (job->dropped) {
            lock.unlock();
            auto held = std::make_shared<TLoadedMusic>(std::move(loaded));
            DeliverToMainThread([held] { releaseOpening(*held); });
            return;
        }
        job->loaded = std::move(loaded);
        job->done = true;
        job->finished.notify_all();
    });
}

TMusicAhead::~TMusicAhead()
{
    if (!m_job)
        return;
    std::unique_lock lock(m_job->mutex);
    if (!m_job->done) {
        // Still reading (a slow disc, a drive that hangs): not waited for.
        m_job->dropped = true;
        return;
    }
    std::optional<TLoadedMusic> loaded = std::move(m_job->loaded);
    lock.unlock();
    if (loaded)
        releaseOpening(*loaded);
}

bool TMusicAhead::Ready() const
{
    if (!m_job)
        return false;
    const std::lock_guard lock(m_job->mutex);
    return m_job->done;
}

bool TMusicAhead::Opens(const QString &fileName) const
{
    return m_job && m_job->fileName == fileName;
}

TLoadedMusic TMusicAhead::Take()
{
    // Taken when its opening is over: the music's tick asks only then.
    const std::shared_ptr<Job> job = std::move(m_job);
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&job] { return job->done; });
    TLoadedMusic loaded = std::move(*job->loaded);
    TSoundOutput::Process().OpeningTaken();
    return loaded;
}
