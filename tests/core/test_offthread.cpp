/*
 * Checks ReadOffThread, which runs a function on a worker thread and hands its outcome to a
 * callback on the main thread while a context QObject still lives, with OffThreadRunning counting
 * the works in flight. It also checks ReadFileBytes, which reads a file up to a byte limit into a
 * TReadResult that keeps what was read before any error. FailingRead injects an EIO at a chosen
 * offset so a failure in the middle of a file can be reproduced.
 */
#include "FailingRead.h"
#include "LowerTestMain.h"

#include "core/OffThread.h"
#include "core/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <stdexcept>

// Work that may wait for the medium, done off the window's thread, and the reads it does.
class TestOffThread : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Truncate keeps a longer earlier file from leaving its tail behind; qFatal stops the run
    // rather than let a test compare against a partly written file.
    QString file(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("plik.bin"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // The work runs on a thread of its own; its value, or what it raised, reaches the main
    // thread; a context that has gone meanwhile gets nothing, and the work still ends.
    void outcomeReachesTheMainThread_data()
    {
        QTest::addColumn<bool>("raises");
        QTest::addColumn<bool>("contextGoes");
        QTest::newRow("value") << false << false;
        QTest::newRow("error") << true << false;
        QTest::newRow("context gone") << false << true;
    }
    void outcomeReachesTheMainThread()
    {
        QFETCH(bool, raises);
        QFETCH(bool, contextGoes);
        auto context = std::make_unique<QObject>();
        QThread *workedOn = nullptr;
        QThread *deliveredOn = nullptr;
        QString got;
        bool delivered = false;
        ReadOffThread<QString>(
            context.get(),
            [&workedOn, raises] {
                workedOn = QThread::currentThread();
                // The pause keeps the work running long enough for OffThreadRunning to read 1 and
                // for the context to be destroyed before the work ends.
                QThread::msleep(50);
                if (raises)
                    throw std::runtime_error("nieczytelny");
                return QStringLiteral("gotowe");
            },
            [&](TOffThreadOutcome<QString> &outcome) {
                delivered = true;
                deliveredOn = QThread::currentThread();
                try {
                    // Take rethrows what the work raised, so the catch turns the error row into
                    // its message and both rows compare through got.
                    got = outcome.Take();
                } catch (const std::exception &e) {
                    got = QString::fromUtf8(e.what());
                }
            });
        QCOMPARE(OffThreadRunning(), 1);
        if (contextGoes)
            context.reset();
        // QTRY_COMPARE spins the event loop until the count falls to 0 or the timeout passes, so
        // even with its context gone the work is seen to finish.
        QTRY_COMPARE(OffThreadRunning(), 0);
        QCoreApplication::processEvents();
        QVERIFY(workedOn != nullptr && workedOn != QThread::currentThread());
        if (contextGoes) {
            QVERIFY(!delivered);
            return;
        }
        // Delivery can come after the count drops, so it is awaited with the event loop running as
        // well.
        QTRY_VERIFY(delivered);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(got, raises ? QStringLiteral("nieczytelny") : QStringLiteral("gotowe"));
    }

    // A read that fails in the middle of a file is given back as such, with what came before
    // it; the limit and a missing file as they should be.
    void readsToTheEndOrTheFailure_data()
    {
        QTest::addColumn<qint64>("failAfter"); // -1: no failure
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("whole") << qint64(-1) << qint64(1 << 30) << 0 << qint64(600000);
        QTest::newRow("limit") << qint64(-1) << qint64(1000) << 0 << qint64(1000);
        QTest::newRow("fails at once") << qint64(0) << qint64(1 << 30) << EIO << qint64(0);
        QTest::newRow("fails in the middle") << qint64(300000) << qint64(1 << 30) << EIO << qint64(300000);
        // The failure at 300000 lies beyond the limit of 1000, so the read stops first and
        // succeeds.
        QTest::newRow("fails past the limit") << qint64(300000) << qint64(1000) << 0 << qint64(1000);
    }
    void readsToTheEndOrTheFailure()
    {
        QFETCH(qint64, failAfter);
        QFETCH(qint64, limit);
        QFETCH(int, error);
        QFETCH(qint64, bytes);
        // Each byte is i*7 cut to a char, so a misplaced or repeated stretch shows up in the
        // prefix comparison.
        QByteArray content(600000, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        const QString path = file(content);
        if (failAfter >= 0)
            FailingRead::Arm(path, off_t(failAfter));
        const TReadResult read = ReadFileBytes(path, limit);
        // Disarmed before any QCOMPARE can return early, so a failing row never leaves the next
        // read armed.
        FailingRead::Disarm();
        QCOMPARE(read.ok(), error == 0);
        QCOMPARE(read.ok() ? 0 : read.error().code, error);
        // Even after an error the bytes before it are kept: a failure at 300000 gives the first
        // 300000 bytes together with EIO.
        QCOMPARE(read.bytesRead(), content.left(bytes));
        if (error)
            QCOMPARE(read.error().message, QByteArray("Input/output error"));
        else
            QCOMPARE(read.value(), content.left(bytes));
    }

    void missingFile()
    {
        const TReadResult read = ReadFileBytes(m_dir.filePath(QStringLiteral("brak")), 100);
        QVERIFY(!read.ok());
        QVERIFY(read.bytesRead().isEmpty());
        QCOMPARE(read.error().code, ENOENT);
        QCOMPARE(read.error().message, QByteArray("No such file or directory"));
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "test_offthread.moc"
