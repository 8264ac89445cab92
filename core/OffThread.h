#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work that may wait for the medium (a disc that spins up, a scratched sector retried for
// a minute, a stick that hangs) runs on a thread of its own, which nobody waits for: the
// window's thread only learns the outcome when it is there. A thread that never comes back
// keeps nothing from going on, the program's end included (see OffThreadRunning).

// Starts `work` on a new thread that is never joined.
void RunOffThread(std::function<void()> work);

// Queues `call` for the main thread's event loop; from any thread. Dropped when the program's
// application object has gone.
void DeliverToMainThread(std::function<void()> call);

// How many threads of RunOffThread have not finished yet.
int OffThreadRunning();

// What work done off the thread gave: its value, or what it raised, raised again by Take on
// the thread that takes it.
template <typename T>
class TOffThreadOutcome final
{
public:
    T Take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_value);
    }

private:
    template <typename U, typename Work, typename Done>
    friend void ReadOffThread(QObject *context, Work work, Done done);
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// Runs `work` (returning T) on a thread of its own, then `done(TOffThreadOutcome<T> &)` on the
// main thread, unless `context` (a main-thread object) has gone by then.
template <typename T, typename Work, typename Done>
void ReadOffThread(QObject *context, Work work, Done done)
{
    auto outcome = std::make_shared<TOffThreadOutcome<T>>();
    auto finish = std::make_shared<Done>(std::move(done));
    RunOffThread([outcome, finish, context = QPointer<QObject>(context), work = std::move(work)]() mutable {
        try {
            outcome->m_value.emplace(work());
        } catch (...) {
            outcome->m_error = std::current_exception();
        }
        DeliverToMainThread([outcome, finish, context] {
            if (context)
                (*finish)(*outcome);
        });
    });
}
