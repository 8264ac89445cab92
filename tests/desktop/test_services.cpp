#include "TestMain.h"

#include "desktop/Application.h"
#include "desktop/Services.h"

// Services stand in for the desktop only while their scope lives.
class TestServicesScope : public QObject
{
    Q_OBJECT

    // Answers every box with its own number and notes what it was asked.
    class Recorder final : public TServices
    {
    public:
        explicit Recorder(int answer)
            : m_answer(answer)
        {
        }
        int MessageBox(const QString &text, const QString &, unsigned) override
        {
            asked << text;
            return m_answer;
        }
        int Choose(const QString &text, const QString &, unsigned, const QStringList &, int, int) override
        {
            asked << text;
            return m_answer;
        }
        void Open(const QString &file, const QString &) override { asked << file; }
        QStringList asked;

    private:
        int m_answer;
    };

private slots:
    void nestedScopesEndInTurn()
    {
        TServices *const real = &Application().Services();
        Recorder outer(IDYES);
        Recorder inner(IDNO);
        {
            TServicesScope outerScope(outer);
            QCOMPARE(Application().MessageBox("a", "c", MB_YESNO), int(IDYES));
            {
                TServicesScope innerScope(inner);
                QCOMPARE(Application().MessageBox("b", "c", MB_YESNO), int(IDNO));
                QCOMPARE(Application().Choose("q", "c", MB_ICONQUESTION, {"x", "y"}, 0, 1), int(IDNO));
                Application().Services().Open("/plik", QString());
            }
            QCOMPARE(Application().MessageBox("d", "c", MB_YESNO), int(IDYES));
        }
        QCOMPARE(&Application().Services(), real);
        QCOMPARE(outer.asked, (QStringList{"a", "d"}));
        QCOMPARE(inner.asked, (QStringList{"b", "q", "/plik"}));
    }

    // A test that stops half-way (a failed check returns from the function) leaves nothing
    // of its own in place.
    void aStoppedTestLeavesNothingBehind()
    {
        TServices *const real = &Application().Services();
        auto stopsHalfWay = [] {
            Recorder local(IDNO);
            TServicesScope scope(local);
            if (Application().MessageBox("x", "c", MB_YESNO) == IDNO)
                return; // as QVERIFY does on failure
            Application().MessageBox("never", "c", MB_OK);
        };
        stopsHalfWay();
        QCOMPARE(&Application().Services(), real);
    }

    // After the request to end, no box is shown and no question asked: the services are not
    // reached at all.
    void noBoxesAfterTerminate()
    {
        Recorder recorder(IDYES);
        TServicesScope scope(recorder);
        Application().Terminate();
        QCOMPARE(Application().MessageBox("a", "c", MB_YESNO), int(IDOK));
        QCOMPARE(Application().Choose("q", "c", MB_ICONQUESTION, {"x", "y"}, 0, 1), 1);
        Application().ClearTerminate();
        QVERIFY(recorder.asked.isEmpty());
    }
};

VORNELLE_TEST_MAIN(TestServicesScope)
#include "test_services.moc"
