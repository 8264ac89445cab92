#include "TestMain.h"

#include "content/Ansi.h"

// The disc's texts in its code page, Windows-1250, both ways.
class TestAnsi : public QObject
{
    Q_OBJECT

private slots:
    void ansi()
    {
        const QByteArray bytes("\xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf \xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf");
        QCOMPARE(FromAnsi(bytes), QString::fromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"));
        QCOMPARE(ToAnsi(FromAnsi(bytes)), bytes);
        QCOMPARE(FromAnsi("\x97"), QString::fromUtf8("—"));
        QCOMPARE(FromAnsi("a\x98" "b"), QString("a?b")); // undefined in the code page
    }
};

VORNELLE_TEST_MAIN(TestAnsi)
#include "test_ansi.moc"
