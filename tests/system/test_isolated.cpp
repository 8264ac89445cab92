/*
 * Tests RunIsolated, which runs a Work callable under TIsolationLimits and returns a
 * TIsolatedResult carrying a Status and an Output. The outcomes_data rows pair each kind of work
 * (answering, throwing, crashing, exiting, looping, sleeping, mapping memory, answering too much)
 * with limits and the expected status and output. The outcomes test runs each row and also bounds
 * the elapsed time. The other tests check that no child is left to wait for and that the work's
 * writes to captured variables do not reach the caller.
 */
#include "LowerTestMain.h"

#include "core/SysUtils.h"
#include "system/Isolated.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include <sys/wait.h>

using Work = std::function<QByteArray()>;
// QTest columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(TIsolatedResult::Outcome)
Q_DECLARE_METATYPE(TIsolationLimits)
Q_DECLARE_METATYPE(Work)

namespace {

[[noreturn]] void spin()
{
    // The volatile counter gives each pass a side effect, so the loop stays and keeps burning
    // processor time.
    volatile unsigned long n = 0;
    for (;;)
        n = n + 1;
}

// Maps and touches size bytes; answers "mapped" when the system gave them.
QByteArray mapMemory(qint64 size)
{
    void *p = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The test rows expect this text back as a Refused output when the memory limit stops the
    // mapping.
    if (p == MAP_FAILED)
        throw Exception("no memory");
    // Writing one byte per 4096-byte page makes the system commit every page; 16 MiB takes 4096
    // writes.
    for (qint64 i = 0; i < size; i += 4096)
        static_cast<char *>(p)[i] = 1;
    return "mapped";
}

} // namespace

class TestIsolated : public QObject
{
    Q_OBJECT

private slots:
    // Whatever the work does, this process gets an outcome, within the time limit.
    void outcomes_data()
    {
        QTest::addColumn<Work>("work");
        QTest::addColumn<TIsolationLimits>("limits");
        QTest::addColumn<TIsolatedResult::Outcome>("outcome");
        QTest::addColumn<QByteArray>("output");
        const TIsolationLimits normal;
        TIsolationLimits short_;
        short_.WallMilliseconds = 300;
        TIsolationLimits cpu;
        cpu.CpuSeconds = 1;
        cpu.WallMilliseconds = 30000;
        TIsolationLimits small;
        // 64 << 20 is 67108864 bytes, that is 64 MiB of extra memory.
        small.ExtraMemoryBytes = qint64(64) << 20;
        TIsolationLimits tiny;
        tiny.MaxOutputBytes = 1000;

        // The explicit length of 13 keeps the embedded zero byte, so an output cut at the first
        // NUL would not match.
        QTest::newRow("answer") << Work([] { return QByteArray("drawing\0bytes", 13); }) << normal
                                << TIsolatedResult::Done << QByteArray("drawing\0bytes", 13);
        QTest::newRow("empty answer") << Work([] { return QByteArray(); }) << normal << TIsolatedResult::Done
                                      << QByteArray();
        QTest::newRow("large answer") << Work([] { return QByteArray(3 << 20, 'x'); }) << normal
                                      << TIsolatedResult::Done << QByteArray(3 << 20, 'x');
        // A thrown EInvalidGraphic counts as Refused, and its message becomes the output.
        QTest::newRow("refusal") << Work([]() -> QByteArray { throw EInvalidGraphic("Invalid metafile"); })
                                 << normal << TIsolatedResult::Refused << QByteArray("Invalid metafile");
        QTest::newRow("abort") << Work([]() -> QByteArray { std::abort(); }) << normal << TIsolatedResult::Failed
                               << QByteArray();
        QTest::newRow("segmentation fault") << Work([]() -> QByteArray {
            std::raise(SIGSEGV);
            return "still here";
        }) << normal << TIsolatedResult::Failed << QByteArray();
        // Ending the process without an answer, even with status 0, counts as Failed.
        QTest::newRow("exit") << Work([]() -> QByteArray { ::_exit(0); }) << normal << TIsolatedResult::Failed
                              << QByteArray();
        QTest::newRow("foreign exception") << Work([]() -> QByteArray { throw 42; }) << normal
                                           << TIsolatedResult::Failed << QByteArray();
        QTest::newRow("endless loop") << Work([]() -> QByteArray { spin(); }) << short_ << TIsolatedResult::TimedOut
                                      << QByteArray();
        // pause uses no processor time, so only the 300 ms wall limit can end this row.
        QTest::newRow("sleeps") << Work([]() -> QByteArray {
            for (;;)
                ::pause();
        }) << short_ << TIsolatedResult::TimedOut << QByteArray();
        // Failed rather than TimedOut shows that the 1-second processor limit ends the work well
        // before the 30000 ms wall limit.
        QTest::newRow("processor time") << Work([]() -> QByteArray { spin(); }) << cpu << TIsolatedResult::Failed
                                        << QByteArray();
        // 256 MiB exceeds the 64 MiB allowance, so mmap fails, while the 16 MiB row fits.
        QTest::newRow("memory beyond the limit") << Work([] { return mapMemory(qint64(256) << 20); }) << small
                                                 << TIsolatedResult::Refused << QByteArray("no memory");
        QTest::newRow("memory within the limit") << Work([] { return mapMemory(qint64(16) << 20); }) << small
                                                 << TIsolatedResult::Done << QByteArray("mapped");
        // 5000 bytes over a 1000-byte limit gives Failed with an empty output, not a truncated
        // answer.
        QTest::newRow("answer too large") << Work([] { return QByteArray(5000, 'x'); }) << tiny
                                          << TIsolatedResult::Failed << QByteArray();
    }
    void outcomes()
    {
        QFETCH(Work, work);
        QFETCH(TIsolationLimits, limits);
        QFETCH(TIsolatedResult::Outcome, outcome);
        QFETCH(QByteArray, output);
        QElapsedTimer clock;
        clock.start();
        const TIsolatedResult result = RunIsolated(work, limits);
        QCOMPARE(result.Status, outcome);
        QCOMPARE(result.Output, output);
        // For short_ rows, the run must end within 300 + 3000 = 3300 ms; the failure message
        // prints the elapsed time.
        QVERIFY2(clock.elapsed() < limits.WallMilliseconds + 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // The child is reaped: none is left behind, running or as a zombie.
    void childrenReaped()
    {
        TIsolationLimits limits;
        limits.WallMilliseconds = 200;
        RunIsolated([]() -> QByteArray { spin(); }, limits);
        // These calls omit the limits argument and so run with the defaults.
        RunIsolated([]() -> QByteArray { std::abort(); });
        RunIsolated([] { return QByteArray("x"); });
        int status = 0;
        // errno is cleared so that the ECHILD compared next can only come from this waitpid.
        errno = 0;
        // This returns -1 only when no children remain; a running child would give 0, and a zombie
        // its pid.
        QCOMPARE(::waitpid(-1, &status, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
    }

    // What the child changes in its copy of memory stays there.
    void parentUntouched()
    {
        int value = 1;
        // The value is captured by reference: the output "2" shows the work saw its write, and the
        // later check shows the write stayed in the child.
        const TIsolatedResult result = RunIsolated([&] {
            value = 2;
            return QByteArray::number(value);
        });
        QCOMPARE(result.Output, QByteArray("2"));
        QCOMPARE(value, 1);
    }
};

QTEST_GUILESS_MAIN(TestIsolated)
#include "test_isolated.moc"
