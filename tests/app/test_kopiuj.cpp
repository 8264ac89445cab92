#include "DiscFixture.h"
#include "FadeValues.h"
#include "TestMain.h"
#include "forms/ModalDriver.h"

#include "app/Unit1.h"
#include "forms/U_Folder.h"
#include "platform/Application.h"
#include "skin/U_Blend.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace {

bool chooserReady(QWidget *w)
{
    return w == F_Folder && AlphaBlendValue(w) == 255;
}

} // namespace

class TestKopiuj : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DiscFixture> m_disc;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_dir;
    QStringList m_boxes;
    QList<int> m_alpha;
    int m_answer = IDYES;

    QString source() const { return m_dir.filePath(QStringLiteral("płyta/Gry/Żółw")); }
    QString destination() const { return m_dir.filePath(QStringLiteral("cel")); }

private slots:
    void initTestCase()
    {
        SetAlphaHook([this](QWidget *form, uint8_t value) {
            if (form->objectName() == QLatin1String("F_Folder"))
                m_alpha << value;
        });
        Application().SetMessageBoxHook([this](const QString &text, const QString &caption, unsigned flags) {
            m_boxes << QStringLiteral("%1|%2|%3").arg(flags, 2, 16, QLatin1Char('0')).arg(caption, text);
            return (flags & 0x0F) == MB_YESNO ? m_answer : int(IDOK);
        });
        m_disc = std::make_unique<DiscFixture>();
        Application().ClearTerminate();
        m_form = std::make_unique<TForm1>(m_disc->Root());
        QVERIFY(!m_form->Abandoned());
        QDir().mkpath(source() + "/Pusty");
        QFile f(source() + "/gra.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("zawartość");
    }
    void init()
    {
        m_boxes.clear();
        m_alpha.clear();
        QDir(destination()).removeRecursively();
        QDir().mkpath(destination());
    }

    void kopiuj_data()
    {
        // Flags print as hex: 0x24 question with Yes/No, 0x30 warning, 0x40 information.
        const QString ask = QStringLiteral("24|Vornelle 3|Na pewno skopiować folder:\r   \"%1\"\rdo folderu:\r   \"%2\"");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("into");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("copied");
        QTest::newRow("Anuluj") << "Button2" << "cel" << int(IDYES) << QStringList() << false;
        QTest::newRow("close box") << "close" << "cel" << int(IDYES) << QStringList() << false;
        QTest::newRow("nothing selected") << "Button1" << "" << int(IDYES)
                                          << QStringList{"30|Vornelle 3|To nie jest prawidłowy folder"} << false;
        QTest::newRow("No") << "Button1" << "cel" << int(IDNO) << QStringList{ask} << false;
        QTest::newRow("Yes") << "Button1" << "cel" << int(IDYES)
                             << QStringList{ask, "40|Vornelle 3|Kopiowanie zakończone pomyslnie"} << true;
        QTest::newRow("Yes, into the source itself")
            << "Button1" << "płyta/Gry/Żółw/Pusty" << int(IDYES)
            << QStringList{ask, "30|Skopiuj plik....|*", "30|Vornelle 3|Błąd podczas kopiowania"} << false;
    }
    void kopiuj()
    {
        QFETCH(QString, action);
        QFETCH(QString, into);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(bool, copied);
        m_answer = answer;
        const QString chosen = into.isEmpty() ? QString() : m_dir.filePath(into);
        QString shownFolder;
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
        m_form->Kopiuj(source());

        QCOMPARE(shownFolder, "\"" + source() + "\"");
        QCOMPARE(m_boxes.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            const QString expected = boxes[i].arg(source(), chosen);
            if (expected.endsWith(QLatin1Char('*')))
                QVERIFY2(m_boxes[i].startsWith(expected.chopped(1)), qPrintable(m_boxes[i]));
            else
                QCOMPARE(m_boxes[i], expected);
        }
        QCOMPARE(QFileInfo::exists(destination() + "/Żółw/gra.txt"), copied);
        QCOMPARE(QFileInfo(destination() + "/Żółw/Pusty").isDir(), copied);
        QCOMPARE(m_alpha, created + FadeValues(4, true) + FadeValues(4, false));
        QVERIFY(!F_Folder->isVisible());
    }

    // The chooser is kept: the second copy shows the same window with the last choice, and
    // neither Enter nor Esc closes it.
    void chooserIsKept()
    {
        WhenModal(chooserReady, [&](QWidget *) {
            F_Folder->SetPath(destination());
            F_Folder->resize(400, 500);
            F_Folder->Button2->click();
        });
        m_form->Kopiuj(source());
        TF_Folder *first = F_Folder;
        QVERIFY(first);

        m_answer = IDNO;
        QString path;
        QSize size;
        bool open = false;
        QRect ok;
        WhenModal(chooserReady, [&](QWidget *w) {
            path = F_Folder->Path();
            size = F_Folder->size();
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(F_Folder->Okno, Qt::Key(key));
                QTest::keyClick(F_Folder->Button1, Qt::Key(key));
            }
            open = w->isVisible();
            ok = F_Folder->Button1->geometry();
            F_Folder->Button1->click();
        });
        m_form->Kopiuj(source() + "/Pusty");

        QCOMPARE(F_Folder, first);
        QVERIFY(open);
        QCOMPARE(path, destination());
        QCOMPARE(size, QSize(400, 500));
        // Anchored to the right and bottom edges.
        QCOMPARE(ok, QRect(400 - 161, 500 - 31, 75, 25));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes.first().endsWith("\"" + destination() + "\""));
    }
};

VORNELLE_TEST_MAIN(TestKopiuj)
#include "test_kopiuj.moc"
