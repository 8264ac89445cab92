#include "core/OffThread.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> g_running{0};

// Calls are posted to the application object while it lives; its end closes the way under
// the same lock, so that no thread posts to an object being destroyed.
std::mutex g_mutex;
QCoreApplication *g_open = nullptr;

void closeDelivery()
{
    const std::lock_guard lock(g_mutex);
    g_open = nullptr;
}

// On the main thread, before the first thread starts.
void openDelivery()
{
    QCoreApplication *app = QCoreApplication::instance();
    const std::lock_guard lock(g_mutex);
    if (!app || g_open == app)
        return;
    g_open = app;
    qAddPostRoutine(closeDelivery);
}

} // namespace

void RunOffThread(std::function<void()> work)
{
    openDelivery();
    ++g_running;
    std::thread([work = std::move(work)]() mutable {
        work();
        work = nullptr; // what it held goes before the thread counts as finished
        --g_running;
    }).detach();
}

void DeliverToMainThread(std::function<void()> call)
{
    const std::lock_guard lock(g_mutex);
    if (!g_open)
        return;
    QMetaObject::invokeMethod(g_open, std::move(call), Qt::QueuedConnection);
}

int OffThreadRunning()
{
    return g_running;
}
