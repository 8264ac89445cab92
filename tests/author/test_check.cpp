#include "TestMain.h"

#include "AuthorFixtures.h"
#include "DiscFixture.h"
#include "author/DiscCheck.h"
#include "author/DiscTool.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kMistakes = QStringLiteral(VORNELLE_FIXTURES "/author/mistakes/");

bool has(const TProblems &problems, const QString &fileEnd, int line, TProblem::Severity kind, const QString &text)
{
    for (const TProblem &p : problems.All()) {
        if (p.File.endsWith(fileEnd) && p.Line == line && p.Kind == kind && p.Text.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private:
    // The player fixture disc with the mistakes of the fixture's sources and of its pictures.
    DiscFixture m_disc;
    TProblems m_found;

private slots:
    void initTestCase()
    {
        buildInto(m_disc, kMistakes + QStringLiteral("menu.txt"), TContentKind::Menu, QStringLiteral("Dane/Menu.vnlm"));
        buildInto(m_disc, kMistakes + QStringLiteral("skin.txt"), TContentKind::Skin, QStringLiteral("Dane/Skin.vnls"));
        m_disc.Write(QStringLiteral("Zrzuty/obraz.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        m_disc.Write(QStringLiteral("Muzyka/zepsuta.ogg"), readAll(QStringLiteral(VORNELLE_FIXTURES "/music/garbage.ogg")));
        m_disc.Write(QStringLiteral("Dane/Skin/TLO_Alpha.jpg"), m_disc.Read(QStringLiteral("Zrzuty/powitanie.jpg")));
        m_disc.Write(QStringLiteral("Dane/Skin/2_B.bmp"), QByteArray("BM this is no bitmap"));
        m_disc.Remove(QStringLiteral("Dane/Skin/3_C.bmp"));
        // High-resolution partners: one of the wrong size, one without its picture.
        QImage small(5, 5, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/0_A@2x.bmp")), "BMP"));
        QVERIFY(small.save(m_disc.Path(QStringLiteral("Dane/Skin/ramka@2x.bmp")), "BMP"));
        m_found = CheckDisc(m_disc.Root());
    }

    void everyMistake_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        const QString menu = QStringLiteral("Dane/Menu.vnlm");
        const QString skin = QStringLiteral("Dane/Skin.vnls");
        QTest::newRow("case-only match") << menu << 5 << false << "exists only as \"Programy/Powitanie/powitaj.sh\"";
        QTest::newRow("level jump") << menu << 8 << false << "level 3 after level 0";
        QTest::newRow("missing target") << menu << 8 << true << "target \"Programy\\nie_ma.sh\" does not exist";
        QTest::newRow("node before others") << menu << 9 << true << "\"Wstecz\" is placed before items read earlier";
        QTest::newRow("leaves the disc") << menu << 10 << true << "leaves the disc";
        QTest::newRow("screenshot refused") << menu << 11 << true << "Unknown picture file extension (.png)";
        QTest::newRow("level not a number") << menu << 12 << true << "'1O' is not a valid integer value";
        QTest::newRow("music does not play") << menu << 14 << true << "music \"Muzyka\\zepsuta.ogg\" does not play";
        QTest::newRow("mask size") << skin << 1 << true << "the mask is 120 × 80 pixels, the background 400 × 300";
        QTest::newRow("box outside") << skin << 4 << true << "the title's box (left 44, top 500, 500 × 34) lies outside";
        QTest::newRow("field not a number") << skin << 5 << true << "button 0 top: '33A' is not a valid integer value";
        QTest::newRow("button outside") << skin << 6 << true << "button 1 \"Zrzut\" (left 700";
        QTest::newRow("picture does not decode") << skin << 7 << true << "hover picture";
        QTest::newRow("click picture missing") << skin << 8 << true << "has no click picture";
        QTest::newRow("partner of the wrong size") << QStringLiteral("Dane/Skin/0_A@2x.bmp") << 0 << false
                                                   << "is 5 × 5 pixels, not ";
        QTest::newRow("partner without its picture") << QStringLiteral("Dane/Skin/ramka@2x.bmp") << 0 << false
                                                     << "/Dane/Skin/ramka.bmp, which is missing: the player never shows it";
        QTest::newRow("UTF-8 text") << skin << 9 << true << "written in UTF-8, not in Windows-1250: the player shows \"Stróna\"";
    }
    void everyMistake()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(bool, error);
        QFETCH(QString, text);
        const auto kind = error ? TProblem::Severity::Error : TProblem::Severity::Warning;
        QVERIFY2(has(m_found, file, line, kind, text), m_found.Text().constData());
    }

    // Every problem names its file, and a line wherever the content has one.
    void problemsHaveLines()
    {
        for (const TProblem &p : m_found.All()) {
            QVERIFY2(!p.File.isEmpty(), qPrintable(p.Text));
            if (p.File.endsWith(QLatin1String(".vnlm")) || p.File.endsWith(QLatin1String(".vnls")))
                QVERIFY2(p.Line > 0, qPrintable(p.Text));
        }
    }

    void commandLine()
    {
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), m_disc.Root()}, out), 1);
        QVERIFY(out.out.isEmpty());
        QCOMPARE(out.err, m_found.Text());
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:12: error: level: '1O' is not a valid integer value"));
        QVERIFY(out.err.contains("/Dane/Menu.vnlm:5: warning: "));

        TToolOutput json;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral("--json"), m_disc.Root()}, json), 1);
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc[QStringLiteral("errors")].toInt(), m_found.Errors());
        QCOMPARE(doc[QStringLiteral("warnings")].toInt(), m_found.Warnings());
        const QJsonArray list = doc[QStringLiteral("problems")].toArray();
        QCOMPARE(list.size(), qsizetype(m_found.All().size()));
        const QJsonObject first = list.first().toObject();
        QVERIFY(first.contains(QStringLiteral("severity")) && first.contains(QStringLiteral("file"))
                && first.contains(QStringLiteral("line")) && first.contains(QStringLiteral("message")));
    }

    void sampleDiscIsClean()
    {
        const TProblems problems = CheckDisc(QStringLiteral(VORNELLE_DEMO));
        QVERIFY2(problems.All().empty(), problems.Text().constData());
        TToolOutput out;
        QCOMPARE(RunDiscTool({QStringLiteral("check"), QStringLiteral(VORNELLE_DEMO)}, out), 0);
        QCOMPARE(out.err, QByteArray());
    }

    // What stops the player at once, and how it is named.
    void discLevel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("no menu") << "rm Dane/Menu.vnlm" << "Dane/Menu.vnlm" << 0 << "the menu file is missing";
        QTest::newRow("no background") << "rm Dane/Skin/TLO.jpg" << "Dane/Skin.vnls" << 1 << "Brak pliku z grafiką!";
        QTest::newRow("version with a blank") << "menu 0 3.0 " << "Dane/Menu.vnlm" << 1 << "the first line is \"3.0 \"";
        QTest::newRow("first item not at the top") << "menu 3 \x02" "1\x04" "A\x04" "BRAK\x04" "BRAK\x04\x04"
                                                  << "Dane/Menu.vnlm" << 4 << "the first item has level 1, not 0";
        QTest::newRow("no level of that depth") << "menu 4 \x02" "5\x04" "A\x04" "BRAK\x04" "BRAK\x04\x04\n"
                                                   "menu 5 \x02" "4\x04" "B\x04" "BRAK\x04" "BRAK\x04\x04"
                                                << "Dane/Menu.vnlm" << 6 << "Invalid index";
        QTest::newRow("link with slashes") << "skin 8 \x02Strona\x04" "334\x04" "316\x04" "56\x04" "56\x04" "0\x04" "5\x04" "1\x04" "1\x04http://example.org\x04"
                                           << "Dane/Skin.vnls" << 9 << "written with slashes";
        QTest::newRow("brak in lower case") << "menu 4 \x02" "1\x04" "A\x04" "brak\x04" "BRAK\x04\x04"
                                            << "Dane/Menu.vnlm" << 5 << "is not BRAK";
    }
    void discLevel()
    {
        QFETCH(QString, change);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, text);
        DiscFixture disc;
        // Each line of a change: "rm FILE", or "menu|skin N BYTES" to replace line N (from 0).
        for (const QString &edit : change.split(QLatin1Char('\n'))) {
            const QStringList words = edit.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("rm")) {
                disc.Remove(words[1]);
            } else {
                const QString content = words[0] == QLatin1String("menu") ? QStringLiteral("Dane/Menu.vnlm") : QStringLiteral("Dane/Skin.vnls");
                disc.ReplaceLine(content, words[1].toInt(), edit.section(QLatin1Char(' '), 2).toLatin1());
            }
        }
        const TProblems found = CheckDisc(disc.Root());
        QVERIFY2(has(found, file, line, TProblem::Severity::Error, text), found.Text().constData());
    }
};

VORNELLE_TEST_MAIN(TestCheck)
#include "test_check.moc"
