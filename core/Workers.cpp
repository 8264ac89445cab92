#include "core/Workers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_liveWorkers{0};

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
