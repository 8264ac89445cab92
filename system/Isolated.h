#pragma once

#include <QByteArray>

#include <functional>

// Limits of one isolated run: wall-clock time, processor time and the address space the
// child may add to what it inherits.
struct TIsolationLimits
{
    int WallMilliseconds = 10000;
    int CpuSeconds = 10;
    qint64 ExtraMemoryBytes = qint64(1) << 30;
    // Output larger than this counts as a failure.
    qint64 MaxOutputBytes = qint64(64) << 20;
};

struct TIsolatedResult
{
    enum Outcome {
        Done,     // the work returned; Output holds what it returned
        Refused,  // the work threw; Output holds the exception's message
        Failed,   // killed by a signal, out of memory, no whole answer, or an answer too large
        TimedOut, // still running when the wall-clock limit ran out; it was killed
        NotRun,   // no child could be started
    };
    Outcome Status = NotRun;
    QByteArray Output;
};

// Runs work in a short-lived child process made by fork(), so that a crash, a hang or a
// runaway allocation in it costs only that child. The child inherits a copy of this process
// and must only compute: no window system, no Qt GUI objects, no locks that another thread
// may have held at the fork. work may throw Exception; its message comes back as Refused.
// Blocks the calling thread until the child ends or its time is up.
TIsolatedResult RunIsolated(const std::function<QByteArray()> &work, const TIsolationLimits &limits = {});
