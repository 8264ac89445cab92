/*
 * Tests TF_Kopiowanie, the progress window that runs a TFolderCopy and returns a TCopyResult, on a
 * temporary tree rebuilt before each test: a source folder Gra with three 300000-byte files a.bin,
 * b.bin and c.bin, and an empty destination cel, so the copy lands in cel/Gra. The choose service
 * is faked: it records every question as caption|buttons|text in m_questions and answers with
 * whatever m_answer returns, so a test picks the answer, and can act on the window, at the moment
 * the copy asks. FailingRead lets a test make one source read hang, to check cancelling while the
 * worker is stuck.
 */
#include "FailingRead.h"
#include "TestMain.h"
#include "TestServices.h"

#include "forms/U_Kopiowanie.h"
#include "desktop/Application.h"
#include "system/FolderCopy.h"
#include "core/OffThread.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Creates the parent folders first; QVERIFY and QCOMPARE here return from this helper only, so a
// failure is recorded but the calling test goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives the placeholder "<brak>" for a file that cannot be opened, so a comparison against a
// missing file fails visibly instead of matching empty content.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
}

} // namespace

// The progress window: what it shows, how it cancels, how it asks.
class TestKopiowanie : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    QTemporaryDir m_dir;
    QString m_source;
    QString m_destination;
    QStringList m_questions;
    // Set by each test before Copy; the choose hook calls it, so it must be set before any
    // question can arise.
    std::function<int()> m_answer;

    // Where the copied folder ends up: the source folder's name, Gra, under the destination.
    QString target() const { return m_destination + QStringLiteral("/Gra"); }

private slots:
    void init()
    {
        // The ł in the source path checks that names survive QFile::encodeName into the copy's
        // byte paths.
        m_source = m_dir.filePath(QStringLiteral("płyta/Gra"));
        m_destination = m_dir.filePath(QStringLiteral("cel"));
        // Clears the whole temporary folder, including what the previous test copied, then
        // rebuilds the fixed source and an empty destination.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_destination);
        write(m_source + "/a.bin", QByteArray(300000, 'a'));
        write(m_source + "/b.bin", QByteArray(300000, 'b'));
        write(m_source + "/c.bin", QByteArray(300000, 'c'));
        m_questions.clear();
        m_services.choose = [this](const QString &text, const QString &caption, const QStringList &buttons) {
            m_questions << caption + QLatin1Char('|') + buttons.join(QLatin1Char(',')) + QLatin1Char('|') + text;
            return m_answer();
        };
    }

    // With no existing files nothing is asked; the result reports all 3 files, the bar ends at
    // 1000, and the window is hidden once Copy returns.
    void showsWhereTheCopyIs()
    {
        QWidget owner;
        owner.setGeometry(100, 80, 600, 500);
        owner.show();
        TF_Kopiowanie progress(&owner);
        // Paths go to TFolderCopy as local 8-bit bytes from QFile::encodeName; the copy object is
        // shared with the window.
        const auto copy = std::make_shared<TFolderCopy>(QFile::encodeName(m_source), QFile::encodeName(m_destination));
        const TCopyResult result = progress.Copy(copy);

        QCOMPARE(int(result.Outcome), int(TCopyOutcome::Done));
        QCOMPARE(result.FilesCopied, 3);
        QCOMPARE(progress.windowTitle(), QStringLiteral("Skopiuj plik...."));
        QCOMPARE(progress.objectName(), QStringLiteral("F_Kopiowanie"));
        QCOMPARE(progress.L_Pliki->text(), QStringLiteral("Pliki: 3 z 3"));
        QCOMPARE(progress.Postep->value(), 1000);
        QVERIFY(!progress.isVisible());
        // Placed over the window that asked for the copy.
        QVERIFY2((progress.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(progress.frameGeometry().center().x()).arg(progress.frameGeometry().center().y())));
        // The last file's bytes match, so the copy ran to its end.
        QCOMPARE(read(target() + "/c.bin"), read(m_source + "/c.bin"));
    }

    // While the copy waits for an answer, the user cancels in the progress window; the copy
    // stops before the next byte is written.
    void cancels_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Anuluj") << "Anuluj";
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc") << "Esc";
    }
    // An old b.bin in the destination makes the copy ask about it after a.bin is done; the answer
    // callback cancels from inside the question, then answers Zastąp (0). Expected: one file
    // copied, b.bin keeps its old bytes, c.bin never appears, and nothing else is left in the
    // destination.
    void cancels()
    {
        QFETCH(QString, how);
        write(target() + "/b.bin", "stary");
        TF_Kopiowanie progress;
        const auto copy = std::make_shared<TFolderCopy>(QFile::encodeName(m_source), QFile::encodeName(m_destination));
        bool shown = false;
        bool stillShown = false;
        m_answer = [&] {
            // Read inside the question, so it shows the progress window was up while the copy
            // waited.
            shown = progress.isVisible();
            if (how == QLatin1String("Anuluj"))
                progress.Anuluj->click();
            else if (how == QLatin1String("close"))
                progress.close();
            else
                QTest::keyClick(&progress, Qt::Key_Escape);
            stillShown = progress.isVisible();
            return 0; // Zastąp
        };
        const TCopyResult result = progress.Copy(copy);

        QVERIFY(shown);
        QVERIFY(stillShown); // the window goes only once the copy has stopped
        // After a cancel the button stays disabled and the label reads Anulowanie… even once Copy
        // has returned.
        QVERIFY(!progress.Anuluj->isEnabled());
        QCOMPARE(progress.L_Plik->text(), QStringLiteral("Anulowanie…"));
        QCOMPARE(int(result.Outcome), int(TCopyOutcome::Cancelled));
        QCOMPARE(result.FilesCopied, 1);
        QCOMPARE(read(target() + "/a.bin"), read(m_source + "/a.bin"));
        QCOMPARE(read(target() + "/b.bin"), QByteArray("stary"));
        QVERIFY(!QFileInfo::exists(target() + "/c.bin"));
        // Hidden files are listed too, so no hidden leftover of the interrupted copy can pass
        // unseen.
        QCOMPARE(QDir(target()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.bin", "b.bin"}));
    }

    // The question names what stands in the way; its answers come in the buttons' order.
    void asks_data()
    {
        QTest::addColumn<QString>("existing"); // "file" or "link"
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QByteArray>("c");
        QTest::addColumn<int>("asked");
        const QByteArray bb(300000, 'b');
        const QByteArray cc(300000, 'c');
        // button is an index into the buttons list; asked is how many questions came. The "all"
        // answers and Anuluj end the asking after b.bin, the others are asked again for c.bin: for
        // example Pomiń (2) leaves both old files and asks twice.
        QTest::newRow("Zastąp") << "file" << 0 << bb << cc << 2;
        QTest::newRow("Zastąp wszystkie") << "file" << 1 << bb << cc << 1;
        QTest::newRow("Pomiń") << "file" << 2 << QByteArray("stary") << QByteArray("stary") << 2;
        QTest::newRow("Pomiń wszystkie") << "file" << 3 << QByteArray("stary") << QByteArray("stary") << 1;
        QTest::newRow("Anuluj") << "file" << 4 << QByteArray("stary") << QByteArray("stary") << 1;
        // For links the answer is Zastąp wszystkie (1), so one question replaces both links.
        QTest::newRow("a link: Zastąp") << "link" << 1 << bb << cc << 1;
    }
    void asks()
    {
        QFETCH(QString, existing);
        QFETCH(int, button);
        QFETCH(QByteArray, b);
        QFETCH(QByteArray, c);
        QFETCH(int, asked);
        // Destination names that are symbolic links to files outside the copy; replacing them must
        // leave their targets untouched.
        if (existing == QLatin1String("link")) {
            write(m_dir.filePath("prywatne/b.txt"), "stary");
            write(m_dir.filePath("prywatne/c.txt"), "stary");
            QDir().mkpath(target());
            QVERIFY(QFile::link(m_dir.filePath("prywatne/b.txt"), target() + "/b.bin"));
            QVERIFY(QFile::link(m_dir.filePath("prywatne/c.txt"), target() + "/c.bin"));
        } else {
            write(target() + "/b.bin", "stary");
            write(target() + "/c.bin", "stary");
        }
        m_answer = [button] { return button; };
        TF_Kopiowanie progress;
        const auto copy = std::make_shared<TFolderCopy>(QFile::encodeName(m_source), QFile::encodeName(m_destination));
        progress.Copy(copy);

        QCOMPARE(m_questions.size(), asked);
        // Caption and the five buttons in order, as the fake joins them; the message text follows
        // the last bar.
        const QString buttons = QStringLiteral("Vornelle 3|Zastąp,Zastąp wszystkie,Pomiń,Pomiń wszystkie,Anuluj|");
        if (existing == QLatin1String("link")) {
            // Lines are separated by \r, paths are quoted and indented by three spaces, and the
            // link's target is named.
            QCOMPARE(m_questions.first(),
                     buttons + QStringLiteral("W miejscu pliku:\r   \"%1/b.bin\"\rjest dowiązanie symboliczne do:\r   \"%2\"\r"
                                              "Zastąpić dowiązanie kopiowanym plikiem? To, na co wskazuje, pozostanie "
                                              "nietknięte.")
                                   .arg(target(), m_dir.filePath("prywatne/b.txt")));
            QCOMPARE(read(m_dir.filePath("prywatne/b.txt")), QByteArray("stary"));
            QCOMPARE(read(m_dir.filePath("prywatne/c.txt")), QByteArray("stary"));
            // The link itself is replaced by a regular file, not written through.
            QVERIFY(!QFileInfo(target() + "/b.bin").isSymLink());
        } else {
            QCOMPARE(m_questions.first(),
                     buttons + QStringLiteral("Plik już istnieje:\r   \"%1/b.bin\"\rZastąpić go kopiowanym plikiem?")
                                   .arg(target()));
        }
        // b and c are the row's expected final contents: the source bytes where replaced, "stary"
        // where skipped or cancelled.
        QCOMPARE(read(target() + "/b.bin"), b);
        QCOMPARE(read(target() + "/c.bin"), c);
    }

    // A read of the source that never comes back (a drive retrying a sector for ever): the
    // cancel still closes the window a moment later with what was copied, the file in the
    // making has no name in the destination meanwhile, and when the read finally fails the
    // copy stops without leaving anything there.
    void cancelsAHangingRead()
    {
        // Arms FailingRead on b.bin with 4096 as given; g_hanging turns non-zero once a read is
        // stuck.
        FailingRead::ArmHang(m_source + QStringLiteral("/b.bin"), 4096);
        TF_Kopiowanie progress;
        const auto copy = std::make_shared<TFolderCopy>(QFile::encodeName(m_source), QFile::encodeName(m_destination));
        QStringList whileHanging;
        QTimer watch;
        watch.setInterval(20);
        // Polls every 20 ms from the event loop Copy runs; once a read hangs and cancel is still
        // possible, it snapshots the destination and clicks Anuluj, which happens once since the
        // button is disabled afterwards.
        connect(&watch, &QTimer::timeout, &progress, [&] {
            if (FailingRead::g_hanging == 0 || !progress.Anuluj->isEnabled())
                return;
            whileHanging = QDir(target()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            progress.Anuluj->click();
        });
        watch.start();
        const TCopyResult result = progress.Copy(copy);
        watch.stop();

        QCOMPARE(int(result.Outcome), int(TCopyOutcome::Cancelled));
        QCOMPARE(result.Target, target());
        QCOMPARE(result.FilesTotal, 3);
        // Still 1: Copy returned while the read was stuck, without waiting for the worker.
        QCOMPARE(FailingRead::g_hanging.load(), 1); // not waited for
        QVERIFY2(!whileHanging.contains(QStringLiteral("b.bin")), qPrintable(whileHanging.join(',')));
        // Each finished file has its name and the one being written has none, so the counts match.
        QCOMPARE(qsizetype(result.FilesCopied), whileHanging.size()); // only finished files have names
        for (const QString &name : whileHanging)
            QCOMPARE(read(target() + QLatin1Char('/') + name), read(m_source + QLatin1Char('/') + name));

        // Lets the stuck read return, then waits until no off-thread work runs before disarming,
        // so the worker is done with FailingRead.
        FailingRead::Release();
        QTRY_COMPARE(OffThreadRunning(), 0);
        FailingRead::Disarm();
        // Once the failed read ends the worker, the destination holds exactly the files seen while
        // hanging, nothing partial added.
        QCOMPARE(QDir(target()).entryList(QDir::Files | QDir::Hidden | QDir::System), whileHanging);
    }
};

VORNELLE_TEST_MAIN(TestKopiowanie)
#include "test_kopiowanie.moc"
