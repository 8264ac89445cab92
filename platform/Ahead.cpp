#include "platform/Ahead.h"

#include "platform/Picture.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_liveWorkers{0};

// The pictures decoded ahead for the thread that loads them.
thread_local TPicturesAhead *t_pictures = nullptr;

// The kinds decoded from bytes alone; the others draw with fonts and are left to the loading
// thread.
bool DecodedByBytes(const QString &contentPath)
{
    const qsizetype dot = contentPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = contentPath.mid(dot + 1).toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("bmp");
}

} // namespace

TWorkers::TWorkers()
    : m_pool(std::make_unique<QThreadPool>())
{
    // One worker per core, and two at least: one long job (a MIDI track's sound font) must not
    // hold up the pictures behind it. The queueing thread takes a job not yet begun itself.
    m_pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    ++g_liveWorkers;
}

TWorkers::~TWorkers()
{
    m_pool->waitForDone();
    m_pool.reset();
    --g_liveWorkers;
}

int TWorkers::Threads() const
{
    return m_pool->maxThreadCount();
}

void TWorkers::WaitForDone()
{
    m_pool->waitForDone();
}

int TWorkers::Live()
{
    return g_liveWorkers;
}

void TWorkers::Queue(std::function<void()> call)
{
    m_pool->start(std::move(call));
}

TPicturesAhead::TPicturesAhead(TWorkers &workers)
    : m_workers(workers)
    , m_outer(t_pictures)
{
    t_pictures = this;
}

TPicturesAhead::~TPicturesAhead()
{
    t_pictures = m_outer;
    m_jobs.clear();
}

void TPicturesAhead::Queue(const QString &contentPath)
{
    if (!DecodedByBytes(contentPath))
        return;
    m_jobs.emplace(contentPath, TJob<TDecodedPicture>(m_workers, [contentPath] {
                       TDecodedPicture decoded;
                       decoded.image = DecodePictureFile(contentPath, &decoded.isBitmap);
                       return decoded;
                   }));
}

std::optional<QImage> TPicturesAhead::Take(const QString &contentPath, bool *isBitmap)
{
    TPicturesAhead *const self = t_pictures;
    if (!self)
        return std::nullopt;
    const auto found = self->m_jobs.find(contentPath);
    if (found == self->m_jobs.end())
        return std::nullopt;
    TJob<TDecodedPicture> job = std::move(found->second);
    self->m_jobs.erase(found);
    TDecodedPicture decoded = job.Take();
    if (isBitmap)
        *isBitmap = decoded.isBitmap;
    return std::move(decoded.image);
}
