#include "LowerTestMain.h"
#include "ScratchFiles.h"

#include "core/SysUtils.h"
#include "pictures/PicturesAhead.h"
#include "pictures/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr auto kBound = std::chrono::seconds(10);

// Holds every worker of a set busy until opened, so that what is queued next has not begun.
class Gate
{
public:
    explicit Gate(TWorkers &workers)
        : m_threads(workers.Threads())
    {
        // The workers may outlive the gate by a moment: they hold what they wait on.
        for (int i = 0; i < m_threads; ++i) {
            workers.Queue([open = m_open, waiting = m_waiting] {
                ++*waiting;
                open.wait();
            });
        }
    }
    ~Gate() { Open(); }
    void Open()
    {
        if (!m_opened) {
            m_opened = true;
            m_release.set_value();
        }
    }
    // Every worker holds: anything queued from now on waits behind them.
    bool Holding() const
    {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (*m_waiting < m_threads && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *m_waiting == m_threads;
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_open = m_release.get_future().share();
    const int m_threads;
    std::shared_ptr<std::atomic<int>> m_waiting = std::make_shared<std::atomic<int>>(0);
    bool m_opened = false;
};

QByteArray bmpOf(QRgb colour)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

class TestAhead : public QObject
{
    Q_OBJECT

private slots:
    void takeGivesTheWorkersResult()
    {
        TWorkers workers;
        TJob<std::thread::id> job(workers, [] { return std::this_thread::get_id(); });
        QVERIFY(job.Valid());
        const std::thread::id ranOn = job.Take();
        QVERIFY(!job.Valid());
        QVERIFY(ranOn != std::thread::id());
    }

    // A job no worker has begun is done by the thread that needs it, rather than waited for.
    void takeDoesTheWorkWhenNoWorkerBeganIt()
    {
        TWorkers workers;
        Gate gate(workers);
        QVERIFY(gate.Holding());
        TJob<std::thread::id> job(workers, [] { return std::this_thread::get_id(); });
        QCOMPARE(job.Take(), std::this_thread::get_id());
    }

    // What the work raised comes out of Take, on the taking thread, whoever did the work.
    void takeRaisesTheWorksError_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("done by a worker") << true;
        QTest::newRow("done by the taker") << false;
    }
    void takeRaisesTheWorksError()
    {
        QFETCH(bool, onWorker);
        TWorkers workers;
        auto gate = std::make_unique<Gate>(workers);
        QVERIFY(gate->Holding());
        std::atomic<bool> ran{false};
        TJob<int> job(workers, [&ran]() -> int {
            ran = true;
            throw EInvalidGraphic("Cannot load picture ", QStringLiteral("x.bmp"), ": damaged");
        });
        if (onWorker) {
            gate.reset();
            const auto until = std::chrono::steady_clock::now() + kBound;
            while (!ran && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QVERIFY(ran);
        }
        try {
            job.Take();
            QFAIL("no error");
        } catch (const EInvalidGraphic &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot load picture x.bmp: damaged"));
        }
    }

    // Dropped before it began, the work never runs.
    void dropSkipsWorkNotBegun()
    {
        std::atomic<bool> ran{false};
        {
            TWorkers workers;
            Gate gate(workers);
            QVERIFY(gate.Holding());
            TJob<int> job(workers, [&ran] {
                ran = true;
                return 1;
            });
            job.Drop();
            QVERIFY(!job.Valid());
            gate.Open();
        }
        QVERIFY(!ran);
    }

    // Dropped while it runs, the drop waits for it and releases its result there: nothing of
    // the job is left behind on a worker.
    void dropWaitsForWorkUnderWay()
    {
        TWorkers workers;
        std::promise<void> started;
        std::promise<void> finish;
        auto finishing = finish.get_future().share();
        std::weak_ptr<int> result;
        TJob<std::shared_ptr<int>> job(workers, [&started, finishing, &result] {
            auto value = std::make_shared<int>(7);
            result = value;
            started.set_value();
            finishing.wait();
            return value;
        });
        QVERIFY(started.get_future().wait_for(kBound) == std::future_status::ready);
        std::thread release([&finish] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finish.set_value();
        });
        job.Drop();
        release.join();
        QVERIFY(result.expired());
    }

    // The workers go with their owner, waiting for the job under way.
    void workersWaitForTheirJobs()
    {
        const int before = TWorkers::Live();
        std::atomic<bool> done{false};
        {
            TWorkers workers;
            QCOMPARE(TWorkers::Live(), before + 1);
            workers.Queue([&done] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QVERIFY(done);
        QCOMPARE(TWorkers::Live(), before);
    }

    // A queued picture is taken by a loading given the pictures ahead, once: the file is not
    // read again (here it is gone by then).
    void loadTakesThePictureDecodedAhead()
    {
        ScratchFiles files(QStringLiteral(".bmp"));
        const QString path = files.Write(bmpOf(qRgb(255, 0, 0)));
        TWorkers workers;
        {
            TPicturesAhead ahead(workers);
            ahead.Queue(path);
            workers.WaitForDone();
            QVERIFY(QFile::remove(path));
            bool isBitmap = false;
            const QImage image = LoadPictureFile(path, &isBitmap, &ahead);
            QVERIFY(isBitmap);
            QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
            QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPictureFile(path, nullptr, &ahead));
        }
        // Taken at once, before a worker could have begun it: decoded by the taker.
        const QString again = files.Write(bmpOf(qRgb(0, 0, 255)));
        {
            TPicturesAhead ahead(workers);
            ahead.Queue(again);
            QCOMPARE(LoadPictureFile(again, nullptr, &ahead).pixel(0, 0), qRgb(0, 0, 255));
        }
        // With the decodings ahead gone, the file is read as always.
        const QString third = files.Write(bmpOf(qRgb(0, 255, 0)));
        {
            TPicturesAhead ahead(workers);
            ahead.Queue(third);
            workers.WaitForDone();
        }
        QVERIFY(QFile::remove(third));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, LoadPictureFile(third));
    }

    // A picture that cannot be decoded raises, where it is loaded, the error that loading it
    // there would have raised.
    void loadRaisesTheDecodingsError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("damaged bitmap") << QByteArray("BM\x10\0\0\0garbage", 13) << QStringLiteral(".bmp");
        QTest::newRow("damaged JPEG") << QByteArray(3000, 'x') << QStringLiteral(".jpg");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral(".bmp");
    }
    void loadRaisesTheDecodingsError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        ScratchFiles files(suffix);
        QString path = files.Write(bytes);
        if (bytes.isEmpty()) {
            QFile::remove(path);
            path = files.FilePath(QStringLiteral("none") + suffix);
        }
        QString expected;
        try {
            DecodePictureFile(path);
            QFAIL("the file decodes");
        } catch (const EInvalidGraphic &e) {
            expected = QString::fromUtf8(e.what());
        }
        TWorkers workers;
        TPicturesAhead ahead(workers);
        ahead.Queue(path);
        try {
            LoadPictureFile(path, nullptr, &ahead);
            QFAIL("no error");
        } catch (const EInvalidGraphic &e) {
            QCOMPARE(QString::fromUtf8(e.what()), expected);
        }
    }

    // Kinds drawn with fonts (metafiles) are never decoded on a worker: nothing is queued and
    // the load decodes as always.
    void metafilesAreLeftToTheLoader()
    {
        ScratchFiles files(QStringLiteral(".wmf"));
        const QString path = files.Write(QByteArray(100, '\0'));
        TWorkers workers;
        TPicturesAhead ahead(workers);
        ahead.Queue(path);
        workers.WaitForDone();
        QVERIFY(QFile::remove(path));
        QString expected;
        try {
            DecodePictureFile(path);
        } catch (const EInvalidGraphic &e) {
            expected = QString::fromUtf8(e.what());
        }
        QVERIFY(expected.startsWith(QStringLiteral("Cannot open file")));
        try {
            LoadPictureFile(path, nullptr, &ahead);
            QFAIL("no error");
        } catch (const EInvalidGraphic &e) {
            QCOMPARE(QString::fromUtf8(e.what()), expected);
        }
    }
};

VORNELLE_GUI_TEST_MAIN(TestAhead)
#include "test_ahead.moc"
