/*
 * Checks that BlendForm drives a widget's alpha through exactly the sequence FadeValues gives, and
 * ends at 255 when fading in or 0 when fading out. The test services record each alpha value in
 * m_values.
 */
#include "FadeValues.h"
#include "TestMain.h"
#include "TestServices.h"

#include "desktop/U_Blend.h"

class TestBlend : public QObject
{
    Q_OBJECT

private:
    // First, so that it is in place while everything after it is made and ended.
    TestServices m_services;
    QList<int> m_values;

private slots:
    void initTestCase()
    {
        // Records every alpha value the services receive, in order.
        m_services.alpha = [this](QWidget *, uint8_t v) { m_values << v; };
    }

    void sequences_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("distinct"); // values before the final one
        QTest::addColumn<int>("last");     // the last of them
        for (int step : {4, 5, 15, 25, 30, 60}) {
            // For step 60: 254 / 60 = 4, which gives 5 values before the final one; the last of
            // them is 240 going in and 255 - 240 = 15 going out, as step60 lists.
            QTest::addRow("in %d", step) << step << true << (254 / step + 1) << (254 / step) * step;
            QTest::addRow("out %d", step) << step << false << (254 / step + 1) << 255 - (254 / step) * step;
        }
    }
    void sequences()
    {
        QFETCH(int, step);
        QFETCH(bool, in);
        QFETCH(int, distinct);
        QFETCH(int, last);
        QWidget w;
        m_values.clear();
        BlendForm(&w, uint8_t(step), in);
        QCOMPARE(m_values, FadeValues(step, in));
        // The final 255 or 0 is excluded from the count.
        QCOMPARE(m_values.size() - 2, distinct);
        QCOMPARE(m_values[m_values.size() - 2], last);
        QCOMPARE(int(AlphaBlendValue(&w)), in ? 255 : 0);
    }

    void step60()
    {
        QWidget w;
        m_values.clear();
        BlendForm(&w, 60, true);
        QCOMPARE(m_values, QList<int>({0, 0, 60, 120, 180, 240, 255}));
        m_values.clear();
        BlendForm(&w, 60, false);
        QCOMPARE(m_values, QList<int>({255, 255, 195, 135, 75, 15, 0}));
    }
};

VORNELLE_TEST_MAIN(TestBlend)
#include "test_blend.moc"
