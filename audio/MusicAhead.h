#pragma once

#include <QString>

#include <memory>

struct TLoadedMusic;

// A music file opened on a thread of its own, so that the window never waits for the disc:
// the sound output opened, the file checked and its decoder started. A player's Open of that
// file given this takes what is ready (waiting for it, when it is not) and raises, there,
// what the opening met. Lives on the user-interface thread; dropped, it does not wait for
// the opening, and the sound output that it opened and nothing else uses is closed when the
// opening is over.
class TMusicAhead final
{
public:
    explicit TMusicAhead(const QString &fileName);
    ~TMusicAhead();
    Q_DISABLE_COPY_MOVE(TMusicAhead)

    // Whether the opening is over, so that a player's Open takes it without waiting.
    bool Ready() const;

    // Whether this opens `fileName` and has not been taken.
    bool Opens(const QString &fileName) const;
    // What the opening made, for a player that plays it: waited for when the opening is not
    // over. Only once, when Opens.
    TLoadedMusic Take();

private:
    struct Job;
    std::shared_ptr<Job> m_job;
};
