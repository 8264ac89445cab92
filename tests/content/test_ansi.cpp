#include "LowerTestMain.h"

#include "content/Ansi.h"

#include <iconv.h>

// The disc's texts in its code page, Windows-1250, both ways, by our own table.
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

    // Every byte as the system's converter reads it: the table must say the same, an undefined
    // byte included, and take every character it holds back to its byte.
    void tableAsTheSystemReadsIt()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1250");
        if (cd == iconv_t(-1))
            QSKIP("the system has no Windows-1250 converter to compare with");
        int undefined = 0;
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            char16_t out[4] = {};
            char *src = &in;
            char *dst = reinterpret_cast<char *>(out);
            size_t srcLeft = 1, dstLeft = sizeof out;
            const bool defined = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const QByteArray byte(1, char(b));
            if (!defined) {
                ++undefined;
                QVERIFY2(AnsiChar(uint8_t(b)).isNull(), qPrintable(QString::number(b, 16)));
                QCOMPARE(FromAnsi(byte), QStringLiteral("?"));
                continue;
            }
            QCOMPARE(AnsiChar(uint8_t(b)), QChar(out[0]));
            QCOMPARE(AnsiByte(out[0]), b);
            QCOMPARE(ToAnsi(FromAnsi(byte)), byte);
        }
        iconv_close(cd);
        QCOMPARE(undefined, 5);
    }

    void outsideTheCodePage()
    {
        QCOMPARE(ToAnsi(QString::fromUtf8("a€b😀c日")), QByteArray("a\x80" "b?c?"));
        QByteArray out;
        qsizetype bad = -1;
        QVERIFY(EncodeAnsi(QString::fromUtf8("Żółw"), out, bad));
        QCOMPARE(out, QByteArray("\xaf\xf3\xb3w"));
        QVERIFY(!EncodeAnsi(QString::fromUtf8("ab日"), out, bad));
        QCOMPARE(bad, qsizetype(2));
    }
};

QTEST_GUILESS_MAIN(TestAnsi)
#include "test_ansi.moc"
