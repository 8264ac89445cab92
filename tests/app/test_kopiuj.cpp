/*
 * Tests the main form's folder copy command. Each row drives the folder chooser from a modal hook,
 * and it answers the confirmation and conflict questions through test service callbacks. It then
 * checks the recorded message boxes and questions, the files in the destination, and the alpha
 * values set on the chooser. initTestCase installs the callbacks and builds a source folder
 * holding gra.txt, Alfa.txt and an empty Pusty subfolder. init empties the destination before each
 * row. The last test shows that a second copy reuses the same chooser window with its path and
 * size.
 */
#include "DiscFixture.h"
#include "FadeValues.h"
#include "TestMain.h"
#include "TestServices.h"
#include "forms/ModalDriver.h"

#include "app/Unit1.h"
#include "forms/U_Folder.h"
#include "desktop/Application.h"
#include "desktop/U_Blend.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace {

// Predicate for WhenModal: true only for F_Folder at full opacity 255, so the handler acts on a
// chooser that has finished fading in.
bool chooserReady(QWidget *w)
{
    return w == F_Folder && AlphaBlendValue(w) == 255;
}

} // namespace

class TestKopiuj : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    // Disc fixture whose root the form is built from.
    std::unique_ptr<DiscFixture> m_disc;
    std::unique_ptr<TForm1> m_form;
    // Temporary root under which both the source tree and the destination live.
    QTemporaryDir m_dir;
    // Each message box shown, recorded as "flags in hex|caption|text".
    QStringList m_boxes;
    // Alpha values set on the window named F_Folder, in the order they were set.
    QList<int> m_alpha;
    // What a Yes/No message box returns.
    int m_answer = IDYES;
    // Each choice question, recorded as "caption|buttons joined by commas|text".
    QStringList m_questions;
    // Button index the choice question returns; -1 unless a row sets it.
    int m_choice = -1;
    // Folder picked in the current row, put in for %2 when expected strings are matched.
    QString m_chosen;

    QString source() const { return m_dir.filePath(QStringLiteral("płyta/Gry/Żółw")); }
    QString destination() const { return m_dir.filePath(QStringLiteral("cel")); }
    // Where the copied folder lands: the destination plus the source folder's own name.
    QString target() const { return destination() + QStringLiteral("/Żółw"); }

    // Gives the sentinel "<brak>" when the file cannot be opened, so a row expects a missing file
    // by comparing with that same sentinel.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
    }

private slots:
    void initTestCase()
    {
        // Only fades of the chooser are recorded; alpha changes on other windows are ignored.
        m_services.alpha = [this](QWidget *form, uint8_t value) {
            if (form->objectName() == QLatin1String("F_Folder"))
                m_alpha << value;
        };
        m_services.messageBox = [this](const QString &text, const QString &caption, unsigned flags) {
            // Flags become two hex digits, e.g. 0x24 prints as "24", matching the expected
            // strings.
            m_boxes << QStringLiteral("%1|%2|%3").arg(flags, 2, 16, QLatin1Char('0')).arg(caption, text);
            // The low nibble is the button set: only Yes/No boxes get m_answer, every other box
            // reports IDOK.
            return (flags & 0x0F) == MB_YESNO ? m_answer : int(IDOK);
        };
        m_services.choose = [this](const QString &text, const QString &caption, const QStringList &buttons) {
            m_questions << caption + QLatin1Char('|') + buttons.join(QLatin1Char(',')) + QLatin1Char('|') + text;
            return m_choice;
        };
        m_disc = std::make_unique<DiscFixture>();
        Application().ClearTerminate();
        m_form = std::make_unique<TForm1>(m_disc->Root());
        // The form must not have abandoned its construction, or no copy could run.
        QVERIFY(!m_form->Abandoned());
        // Empty subfolder whose arrival as a directory each row checks through the pusty column.
        QDir().mkpath(source() + "/Pusty");
        QFile f(source() + "/gra.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("zawartość");
        f.close();
        // Copied first: a failure further on has copied something.
        QFile alfa(source() + "/Alfa.txt");
        QVERIFY(alfa.open(QIODevice::WriteOnly));
        alfa.write("alfa");
    }
    void init()
    {
        m_boxes.clear();
        m_alpha.clear();
        m_questions.clear();
        // Each row starts from an existing, empty destination, so one row's copy cannot satisfy
        // the next row's checks.
        QDir(destination()).removeRecursively();
        QDir().mkpath(destination());
    }

    void kopiuj_data()
    {
        // Flags print as hex: 0x24 question with Yes/No, 0x30 warning, 0x40 information. %3 is
        // where the copy goes; a trailing * matches any end.
        const QString ask = QStringLiteral("24|Vornelle 3|Na pewno skopiować folder:\r   \"%1\"\rdo folderu:\r   \"%2\"");
        // Conflict question caption and buttons in index order, so choice 1 is Zastąp wszystkie, 2
        // is Pomiń and 4 is Anuluj.
        const QString buttons = QStringLiteral("Vornelle 3|Zastąp,Zastąp wszystkie,Pomiń,Pomiń wszystkie,Anuluj|");
        // The conflict question names the target's gra.txt through %3.
        const QString exists = buttons + QStringLiteral("Plik już istnieje:\r   \"%3/gra.txt\"\rZastąpić go kopiowanym plikiem?");
        const QByteArray copied = "zawartość";
        const QByteArray missing = "<brak>";
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("into");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("earlier"); // what an earlier copy left: "gra.txt" or "Pusty" as a file
        QTest::addColumn<int>("choice");      // the answer to the conflict question, by its button
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QByteArray>("gra");  // what the target's gra.txt holds afterwards
        QTest::addColumn<bool>("pusty");      // the empty folder arrived
        // Button2 cancels the chooser: no box, no question, nothing copied.
        QTest::newRow("Anuluj") << "Button2" << "cel" << int(IDYES) << "" << -1 << QStringList() << QStringList()
                                << missing << false;
        QTest::newRow("close box") << "close" << "cel" << int(IDYES) << "" << -1 << QStringList() << QStringList()
                                   << missing << false;
        // An empty into clears the selection, so Button1 only raises the 0x30 warning and the copy
        // never asks for confirmation.
        QTest::newRow("nothing selected") << "Button1" << "" << int(IDYES) << "" << -1
                                          << QStringList{"30|Vornelle 3|To nie jest prawidłowy folder"}
                                          << QStringList() << missing << false;
        QTest::newRow("No") << "Button1" << "cel" << int(IDNO) << "" << -1 << QStringList{ask} << QStringList()
                            << missing << false;
        QTest::newRow("Yes") << "Button1" << "cel" << int(IDYES) << "" << -1
                             << QStringList{ask, "40|Vornelle 3|Kopiowanie zakończone pomyslnie"} << QStringList()
                             << copied << true;
        // Choosing the source's own subfolder is refused after confirmation; the * covers the
        // varying tail of the warning.
        QTest::newRow("Yes, into the source itself")
            << "Button1" << "płyta/Gry/Żółw/Pusty" << int(IDYES) << "" << -1
            << QStringList{ask, "30|Vornelle 3|Błąd podczas kopiowania\rNie można skopiować folderu \"%1\" do niego "
                                "samego ani do jego podfolderu*\rNie skopiowano żadnego pliku."}
            << QStringList() << missing << false;
        QTest::newRow("Yes, onto an earlier copy: Zastąp wszystkie")
            << "Button1" << "cel" << int(IDYES) << "gra.txt" << 1
            << QStringList{ask, "40|Vornelle 3|Kopiowanie zakończone pomyslnie"} << QStringList{exists} << copied
            << true;
        // Pomiń keeps the earlier "stary" content and the success box reports one skipped file.
        QTest::newRow("Yes, onto an earlier copy: Pomiń")
            << "Button1" << "cel" << int(IDYES) << "gra.txt" << 2
            << QStringList{ask, "40|Vornelle 3|Kopiowanie zakończone pomyslnie\rPominięte pliki, które już były w "
                                "folderze docelowym: 1."}
            << QStringList{exists} << QByteArray("stary") << true;
        // Anuluj at the conflict stops the copy after Alfa.txt, so the error reports 1 of 2 files
        // and gra.txt keeps "stary".
        QTest::newRow("Yes, onto an earlier copy: Anuluj")
            << "Button1" << "cel" << int(IDYES) << "gra.txt" << 4
            << QStringList{ask, "30|Vornelle 3|Błąd podczas kopiowania\rKopiowanie anulowano.\rSkopiowane pliki: 1 z 2, "
                                "w folderze:\r   \"%3\""}
            << QStringList{exists} << QByteArray("stary") << true;
        // Here the earlier copy leaves a file named Pusty, so making that folder fails after one
        // file has been copied.
        QTest::newRow("Yes, a file where a folder goes")
            << "Button1" << "cel" << int(IDYES) << "Pusty" << -1
            << QStringList{ask, "30|Vornelle 3|Błąd podczas kopiowania\rNie można utworzyć folderu \"%3/Pusty\": w jego "
                                "miejscu jest plik.\rSkopiowane pliki: 1 z 2, w folderze:\r   \"%3\""}
            << QStringList() << missing << false;
    }
    void kopiuj()
    {
        QFETCH(QString, action);
        QFETCH(QString, into);
        QFETCH(int, answer);
        QFETCH(QString, earlier);
        QFETCH(int, choice);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, questions);
        QFETCH(QByteArray, gra);
        QFETCH(bool, pusty);
        m_answer = answer;
        m_choice = choice;
        // Simulates an earlier copy: creates the target and writes "stary" into the named entry
        // before the copy runs.
        if (!earlier.isEmpty()) {
            QDir().mkpath(target());
            QFile f(target() + QLatin1Char('/') + earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stary");
        }
        // An empty into stands for no choice; otherwise the path is taken relative to the
        // temporary root.
        const QString chosen = into.isEmpty() ? QString() : m_dir.filePath(into);
        QString shownFolder;
        // Runs while the chooser is modal: it records the label, then selects the folder or clears
        // the selection, then closes the window or clicks the row's button by object name.
        WhenModal(chooserReady, [&](QWidget *) {
            shownFolder = F_Folder->L_Folder->text();
            if (chosen.isEmpty())
                F_Folder->Okno->selectionModel()->clearSelection();
            else
                F_Folder->SetPath(chosen);
            if (action == QLatin1String("close"))
                F_Folder->close();
            else
                F_Folder->findChild<QPushButton *>(action)->click();
        });

        // A new chooser starts transparent.
        const QList<int> created = F_Folder ? QList<int>() : QList<int>{0};
        // The handler registered above runs during this call, once the chooser has faded in.
        m_form->Kopiuj(TContentPath(source()));

        // The chooser's label shows the source folder in double quotes.
        QCOMPARE(shownFolder, "\"" + source() + "\"");
        const auto matches = [this](const QStringList &actual, const QStringList &expected) {
            QCOMPARE(actual.size(), expected.size());
            for (int i = 0; i < expected.size(); ++i) {
                QString pattern = expected[i];
                pattern.replace(QStringLiteral("%3"), target());
                // %3 is replaced with the target first. The confirmation, the only pattern holding
                // %2, then fills %1 and %2 in one arg call, while the others just replace %1 with
                // the source.
                pattern = pattern.contains(QStringLiteral("%2")) ? pattern.arg(source(), m_chosen)
                                                                  : pattern.replace(QStringLiteral("%1"), source());
                // A * splits the pattern into a prefix and a suffix that the actual text must
                // start and end with.
                const qsizetype star = pattern.indexOf(QLatin1Char('*'));
                if (star >= 0)
                    QVERIFY2(actual[i].startsWith(pattern.left(star)) && actual[i].endsWith(pattern.mid(star + 1)),
                             qPrintable(actual[i]));
                else
                    QCOMPARE(actual[i], pattern);
            }
        };
        // Set before matching because the matches lambda reads m_chosen for %2.
        m_chosen = chosen;
        matches(m_boxes, boxes);
        matches(m_questions, questions);
        QCOMPARE(contents(target() + "/gra.txt"), gra);
        QCOMPARE(QFileInfo(target() + "/Pusty").isDir(), pusty);
        // A chooser made during this row first records 0. Every row, whatever its outcome, then
        // expects the fade-in values followed by the fade-out values.
        QCOMPARE(m_alpha, created + FadeValues(4, true) + FadeValues(4, false));
        // The chooser is hidden afterwards, and the later F_Folder checks show it still exists.
        QVERIFY(!F_Folder->isVisible());
        // The copy's progress window has gone with the copy.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The chooser is kept: the second copy shows the same window with the last choice, and
    // neither Enter nor Esc closes it.
    void chooserIsKept()
    {
        // The first run picks the destination, resizes the chooser and cancels with Button2, so
        // nothing is copied.
        WhenModal(chooserReady, [&](QWidget *) {
            F_Folder->SetPath(destination());
            F_Folder->resize(400, 500);
            F_Folder->Button2->click();
        });
        m_form->Kopiuj(TContentPath(source()));
        // Kept so the second run can prove it reused this same window.
        TF_Folder *first = F_Folder;
        QVERIFY(first);

        // The second confirmation is answered No, so the one recorded box is the question itself.
        m_answer = IDNO;
        QString path;
        QSize size;
        bool open = false;
        QRect ok;
        WhenModal(chooserReady, [&](QWidget *w) {
            path = F_Folder->Path();
            size = F_Folder->size();
            // Return, Enter and Escape go to both the tree and the OK button; the chooser must
            // still be visible afterwards.
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(F_Folder->Okno, Qt::Key(key));
                QTest::keyClick(F_Folder->Button1, Qt::Key(key));
            }
            open = w->isVisible();
            ok = F_Folder->Button1->geometry();
            F_Folder->Button1->click();
        });
        // Copies the Pusty subfolder this time, through the same chooser.
        m_form->Kopiuj(TContentPath(source() + "/Pusty"));

        QCOMPARE(F_Folder, first);
        QVERIFY(open);
        QCOMPARE(path, destination());
        QCOMPARE(size, QSize(400, 500));
        // Anchored to the right and bottom edges.
        QCOMPARE(ok, QRect(400 - 161, 500 - 31, 75, 25));
        // Only the confirmation was shown; it ends with the remembered destination in quotes.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes.first().endsWith("\"" + destination() + "\""));
    }
};

VORNELLE_TEST_MAIN(TestKopiuj)
#include "test_kopiuj.moc"
