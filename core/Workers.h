#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QThreadPool;

// Worker threads for work begun ahead of the step that needs it. Destroying the workers waits
// for every job still running: no worker outlives its owner.
class TWorkers final
{
public:
    TWorkers();
    ~TWorkers();
    TWorkers(const TWorkers &) = delete;
    TWorkers &operator=(const TWorkers &) = delete;

    // Queues a call; jobs begin in the order they were queued.
    void Queue(std::function<void()> call);

    // How many threads work at most, and waiting until every job queued so far is over.
    int Threads() const;
    void WaitForDone();

    // How many sets of workers exist in the process (each owns its threads).
    static int Live();

private:
    std::unique_ptr<QThreadPool> m_pool;
};

// One piece of work begun ahead. The step that needs the result takes it: it waits for the
// worker, or does the work itself on its own thread when no worker has begun it yet, and what
// the work raised is raised there, as if the step had done the work. A job nobody takes is
// dropped: not begun if it has not begun, waited for if it has, and its result released on the
// dropping thread.
template <typename T>
class TJob final
{
public:
    TJob() = default;
    TJob(TWorkers &workers, std::function<T()> work)
        : m_state(std::make_shared<State>())
    {
        m_state->work = std::move(work);
        workers.Queue([state = m_state] {
            if (!state->Claim())
                return;
            state->Run();
        });
    }
    TJob(TJob &&) noexcept = default;
    TJob &operator=(TJob &&other) noexcept
    {
        Drop();
        m_state = std::move(other.m_state);
        return *this;
    }
    ~TJob() { Drop(); }

    bool Valid() const { return bool(m_state); }

    // Whether a worker has finished the work: Take then returns at once.
    bool Ready() const
    {
        if (!m_state)
            return false;
        const std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }

    T Take()
    {
        const std::shared_ptr<State> state = std::move(m_state);
        if (state->Claim())
            state->Run();
        else
            state->Wait();
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }

    void Drop() { Cancel(); }

    // Drops the job and gives what it made, if a worker had begun it and it raised nothing.
    std::optional<T> Cancel()
    {
        const std::shared_ptr<State> state = std::move(m_state);
        if (!state || state->Claim())
            return std::nullopt;
        state->Wait();
        return std::exchange(state->value, std::nullopt);
    }

private:
    struct State
    {
        // True for the one caller that gets to run the work.
        bool Claim()
        {
            const std::lock_guard lock(mutex);
            if (claimed)
                return false;
            claimed = true;
            return true;
        }
        void Run()
        {
            try {
                value.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
            work = nullptr;
            const std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        }
        void Wait()
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [this] { return done; });
        }

        std::mutex mutex;
        std::condition_variable finished;
        bool claimed = false;
        bool done = false;
        std::function<T()> work;
        std::optional<T> value;
        std::exception_ptr error;
    };

    std::shared_ptr<State> m_state;
};
