/*
 * Tests the content-file reader and its helpers: line reading, field splitting, number and boolean
 * conversion, narrowing, I/O error codes and path splitting. Each file-based test writes its bytes
 * through m_files and then opens a TContentFile on the returned path. ReadLine yields one line per
 * call and keeps returning empty lines once the file is used up. Reads are made to fail by arming
 * FailingRead on a path before opening it, and it is disarmed on every outcome so that later tests
 * read normally. Conversion failures surface as EConvertError, and file failures as EInOutError
 * with a numeric code and a message.
 */
#include "content/ContentFile.h"
#include "core/SysUtils.h"

#include "FailingRead.h"
#include "LowerTestMain.h"
#include "ScratchFiles.h"

#include <QTest>

#include <cerrno>
#include <sys/stat.h>

class TestContentFile : public QObject
{
    Q_OBJECT

private:
    // Scratch files shared by every test in the class; each Write returns a fresh path holding the
    // given bytes.
    ScratchFiles m_files;

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QByteArray>>("lines");
        // Reading past the last line keeps giving empty lines rather than throwing, so each row
        // lists one or more extra empty reads after the content.
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b", "", ""};
        QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b", "", ""};
        QTest::newRow("lone cr dropped") << QByteArray("AB\rCD\r\nE") << QList<QByteArray>{"ABCD", "E", ""};
        // A 0x1A byte discards the rest of its line up to the line feed, and the lines after it
        // still read, so "cd" is lost but "ef" is not.
        QTest::newRow("1A ends content") << QByteArray("ab\x1a" "cd\nef\n") << QList<QByteArray>{"ab", "ef", ""};
        // A last line without a line ending is still returned whole.
        QTest::newRow("no final end") << QByteArray("x") << QList<QByteArray>{"x", "", ""};
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>{"", ""};
        QTest::newRow("blank lines") << QByteArray("\n\n3") << QList<QByteArray>{"", "", "3", ""};
        // The file is read a piece at a time: lines and their rules run across pieces.
        const QByteArray longLine(200000, 'a');
        QTest::newRow("line across pieces") << longLine + "\r\nb" << QList<QByteArray>{longLine, "b", ""};
        QTest::newRow("1A in a later piece") << QByteArray(70000, 'x') + "\x1a" + QByteArray(70000, 'y') + "\nz"
                                             << QList<QByteArray>{QByteArray(70000, 'x'), "z", ""};
        // The CR is at offset 65535 and its LF at 65536, so a 65536-byte piece would split the
        // pair, and the CR must still pair with the LF rather than be dropped as a lone CR.
        QTest::newRow("cr at a piece's end") << QByteArray(65535, 'c') + "\r\nd\r" << QList<QByteArray>{QByteArray(65535, 'c'), "d", ""};
    }

    // A read that fails in the middle of the file (a scratched disc) fails the line it falls
    // in; every line before it has been read.
    void readErrorAfterLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("whole"); // lines read before the failing one
        QByteArray small;
        // Numbering from 10 keeps every number at two digits, so each line is exactly "item
        // NN\r\n", 9 bytes.
        for (int i = 0; i < 60; ++i)
            small += "item " + QByteArray::number(i + 10) + "\r\n"; // 9 bytes a line
        QTest::newRow("at byte 400") << small << 400 << 44;
        QTest::newRow("at a line's start") << small << 9 * 5 << 5;
        QTest::newRow("at the first byte") << small << 0 << 0;
        QByteArray big;
        for (int i = 0; i < 3000; ++i)
            big += QByteArray(98, char('a' + i % 26)) + "\r\n"; // 100 bytes a line
        QTest::newRow("in the fourth piece") << big << 200050 << 2000;
    }
    void readErrorAfterLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, failAt);
        QFETCH(int, whole);
        const QString path = m_files.Write(file);
        // Splitting on LF leaves each line's CR at its end; chopped(1) removes it to match what
        // ReadLine returns.
        const QList<QByteArray> lines = file.split('\n');
        FailingRead::Arm(path, failAt);
        TContentFile f(path);
        for (int i = 0; i < whole; ++i)
            QCOMPARE(f.ReadLine(), lines[i].chopped(1));
        // Whether or not the read throws, FailingRead is disarmed before the test goes on, so the
        // armed failure cannot reach later tests.
        try {
            f.ReadLine();
            FailingRead::Disarm();
            QFAIL("the failing read went unnoticed");
        } catch (const EInOutError &e) {
            FailingRead::Disarm();
            // A failing read reports code 23, which has no text of its own and gets the generic
            // message.
            QCOMPARE(e.ErrorCode(), 23);
            QCOMPARE(e.Message(), QByteArray("I/O error 23"));
        }
    }
    void lines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, lines);
        TContentFile f(m_files.Write(file));
        for (const QByteArray &expected : lines)
            QCOMPARE(f.ReadLine(), expected);
    }

    void fields()
    {
        // A line is a marker byte, here 0x02, followed by fields that each end in 0x04.
        const QByteArray line("\x02" "12\x04" "Abc\x04");
        const QByteArray rest = DropMarker(line);
        // Field numbers start at 1; asking past the last terminated field yields an empty field.
        QCOMPARE(Field(rest, 1), QByteArray("12"));
        QCOMPARE(Field(rest, 2), QByteArray("Abc"));
        QCOMPARE(Field(rest, 3), QByteArray());
        TFieldReader r(rest);
        QCOMPARE(r.Next(), QByteArray("12"));
        QCOMPARE(r.Next(), QByteArray("Abc"));
        // Once the fields run out, Next keeps returning empty rather than failing.
        QCOMPARE(r.Next(), QByteArray());
        QCOMPARE(r.Next(), QByteArray());
        // Empty fields, and a field after a missing terminator.
        QCOMPARE(Field(QByteArray("\x04\x04x"), 2), QByteArray());
        // The trailing "x" has no terminator, so it is not returned as field 3.
        QCOMPARE(Field(QByteArray("\x04\x04x"), 3), QByteArray());
        // An empty line has no marker and reports -1; the marker byte is read unsigned, so 0xff
        // gives 255 and not -1.
        QCOMPARE(Marker(QByteArray()), -1);
        QCOMPARE(Marker(QByteArray("\xff")), 255);
        QCOMPARE(DropMarker(QByteArray("\x02")), QByteArray());
    }

    // A reader made from a temporary keeps the line: under the address sanitizer a reader
    // that only referred to it would read freed memory here.
    void fieldsOfTemporary()
    {
        TFieldReader r(DropMarker(QByteArray("\x02" "7\x04" "Xyz\x04")));
        QCOMPARE(r.Next(), QByteArray("7"));
        QCOMPARE(r.Next(), QByteArray("Xyz"));
        QCOMPARE(r.Next(), QByteArray());
    }

    void onlyMarkerFailsAsNumber()
    {
        // A line of only a marker leaves no fields, so field 1 is empty and converting it must
        // fail.
        const QByteArray rest = DropMarker(QByteArray("\x02"));
        try {
            StrToInt(Field(rest, 1));
            QFAIL("converted an empty field");
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), QByteArray("'' is not a valid integer value"));
        }
    }

    void strToInt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // Leading spaces are skipped but trailing ones are not, and a tab does not count as a
        // leading space.
        QTest::newRow("leading space") << QByteArray(" 42") << true << 42;
        QTest::newRow("trailing space") << QByteArray("42 ") << false << 0;
        QTest::newRow("zeros") << QByteArray("007") << true << 7;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        QTest::newRow("minus zero") << QByteArray("-0") << true << 0;
        // Hex is accepted after "$", "x", "0x" or "0X", and a sign may come before the prefix.
        QTest::newRow("dollar") << QByteArray("$1F") << true << 31;
        QTest::newRow("x") << QByteArray("x1F") << true << 31;
        QTest::newRow("0X") << QByteArray("0X1f") << true << 31;
        QTest::newRow("0x lower") << QByteArray("0x1f") << true << 31;
        QTest::newRow("neg hex") << QByteArray("-$10") << true << -16;
        // Hex fills 32 bits and wraps, so all ones reads as -1; a ninth significant digit fails,
        // but leading zeros do not count towards the eight.
        QTest::newRow("all ones") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("nine hex") << QByteArray("$123456789") << false << 0;
        QTest::newRow("hex leading zeros") << QByteArray("$000000001") << true << 1;
        // Decimal must fit a signed 32-bit int: 2147483647 and -2147483648 pass, and one beyond
        // either end fails.
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        QTest::newRow("max+1") << QByteArray("2147483648") << false << 0;
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483648LL);
        QTest::newRow("min-1") << QByteArray("-2147483649") << false << 0;
        QTest::newRow("minus space") << QByteArray("- 5") << false << 0;
        QTest::newRow("two signs") << QByteArray("+-5") << false << 0;
        QTest::newRow("lone dollar") << QByteArray("$") << false << 0;
        QTest::newRow("lone 0x") << QByteArray("0x") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("tab") << QByteArray("\t5") << false << 0;
        QTest::newRow("letters") << QByteArray("12a") << false << 0;
        QTest::newRow("many digits") << QByteArray("0000000000000000000012") << true << 12;
    }
    void strToInt()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        try {
            QCOMPARE(StrToInt(text), value);
            QVERIFY(ok);
        } catch (const EConvertError &e) {
            QVERIFY2(!ok, e.what());
            // The error message quotes the input exactly as given, an empty input included.
            QCOMPARE(e.Message(), "'" + text + "' is not a valid integer value");
        }
    }

    void strToBool_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The expected value is an int so that -1 can mark input that must throw.
        QTest::addColumn<int>("expected"); // 0 no, 1 yes, -1 error
        QTest::newRow("0") << QByteArray("0") << 0;
        QTest::newRow("FALSE") << QByteArray("FALSE") << 0;
        // Any nonzero number reads as true, -1 and numbers with exponents included, and only a
        // zero value such as "0.0" or "0E5" reads as false.
        QTest::newRow("-1") << QByteArray("-1") << 1;
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("spaced 1") << QByteArray(" 1 ") << 1;
        // The words true and false match in any letter case, but other words such as "yes" fail.
        QTest::newRow("true") << QByteArray("true") << 1;
        QTest::newRow("TrUe") << QByteArray("TrUe") << 1;
        QTest::newRow("0.0") << QByteArray("0.0") << 0;
        QTest::newRow("exponent") << QByteArray("2e3") << 1;
        QTest::newRow("zero exponent") << QByteArray("0E5") << 0;
        QTest::newRow("yes") << QByteArray("yes") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("bad exponent") << QByteArray("1e") << -1;
    }
    void strToBool()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        try {
            QCOMPARE(int(StrToBool(text)), expected);
        } catch (const EConvertError &e) {
            QCOMPARE(expected, -1);
            QCOMPARE(e.Message(), "'" + text + "' is not a valid boolean value");
        }
    }

    void narrow()
    {
        // Narrowing keeps only the low bits: 65537 is 65536 + 1, giving 1, and 265 is 256 + 9,
        // giving 9.
        QCOMPARE(ToWord(65537), uint16_t(1));
        QCOMPARE(ToWord(-1), uint16_t(65535));
        QCOMPARE(ToWord(65536), uint16_t(0));
        QCOMPARE(ToByte(257), uint8_t(1));
        QCOMPARE(ToByte(265), uint8_t(9));
    }

    void readNumber_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("nextLine");
        QTest::newRow("plain") << QByteArray("12\nnext\n") << 12 << QByteArray("next");
        // ReadNumber skips blank and whitespace-only lines, then stops after the number, so "
        // junk" stays on its line for the next ReadLine.
        QTest::newRow("blank lines first") << QByteArray("\n \t\n7 junk\ntitle\n") << 7 << QByteArray("title");
        // Reaching the end of the file without a number gives 0 instead of an error.
        QTest::newRow("eof") << QByteArray("  \n") << 0 << QByteArray();
        QTest::newRow("hex") << QByteArray("$10\nx") << 16 << QByteArray("x");
    }
    void readNumber()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, value);
        QFETCH(QByteArray, nextLine);
        TContentFile f(m_files.Write(file));
        QCOMPARE(f.ReadNumber(), value);
        // This read consumes the remainder of the number's line, so that the next read reaches the
        // line after it.
        f.ReadLine(); // the rest of the number's line
        QCOMPARE(f.ReadLine(), nextLine);
    }

    void readNumberFails()
    {
        // "1.5" is not an integer, so ReadNumber fails with code 106 rather than converting part
        // of it.
        TContentFile f(m_files.Write("1.5\n"));
        try {
            f.ReadNumber();
            QFAIL("converted 1.5");
        } catch (const EInOutError &e) {
            QCOMPARE(e.ErrorCode(), 106);
            QCOMPARE(e.Message(), QByteArray("Invalid numeric input"));
        }
    }

    void ioMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("2") << 2 << QByteArray("File not found");
        QTest::newRow("3") << 3 << QByteArray("Invalid filename");
        QTest::newRow("4") << 4 << QByteArray("Too many open files");
        QTest::newRow("5") << 5 << QByteArray("File access denied");
        QTest::newRow("100") << 100 << QByteArray("Read beyond end of file");
        QTest::newRow("101") << 101 << QByteArray("Disk full");
        QTest::newRow("106") << 106 << QByteArray("Invalid numeric input");
        // Any code without its own text gets "I/O error " followed by the number.
        QTest::newRow("other") << 21 << QByteArray("I/O error 21");
    }
    void ioMessages()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        QCOMPARE(EInOutError(code).Message(), message);
    }

    void systemErrors_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("ENOENT") << ENOENT << 2 << QByteArray("File not found");
        QTest::newRow("EACCES") << EACCES << 5 << QByteArray("File access denied");
        QTest::newRow("ENOSPC") << ENOSPC << 101 << QByteArray("Disk full");
        // EIO does not keep its own number; it maps to 23, the same code a failing read reports.
        QTest::newRow("EIO is a data error") << EIO << 23 << QByteArray("I/O error 23");
        // Numbers that happen to equal classic codes keep their own text.
        QTest::newRow("EINTR") << EINTR << EINTR << QByteArray("I/O error ") + QByteArray::number(EINTR);
        QTest::newRow("ENETUNREACH") << ENETUNREACH << ENETUNREACH
                                     << QByteArray("I/O error ") + QByteArray::number(ENETUNREACH);
    }
    void systemErrors()
    {
        QFETCH(int, err);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        const EInOutError e = EInOutError::FromErrno(err);
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
    }

    void openFailures()
    {
        QVERIFY_THROWS_EXCEPTION(EInOutError, TContentFile(m_files.FilePath("missing")));
        try {
            TContentFile f(m_files.FilePath("missing"));
        } catch (const EInOutError &e) {
            QCOMPARE(e.ErrorCode(), 2);
        }
        // Root reads a file whatever its mode bits are, so the unreadable-file check only runs for
        // other users.
        if (geteuid() != 0) {
            const QString path = m_files.Write("x");
            // Mode 0 removes every permission, so opening must fail with access denied, code 5.
            chmod(QFile::encodeName(path).constData(), 0);
            try {
                TContentFile f(path);
                QFAIL("opened an unreadable file");
            } catch (const EInOutError &e) {
                QCOMPARE(e.ErrorCode(), 5);
            }
        }
    }

    void paths()
    {
        // Both "/" and "\" separate parts; ExtractFilePath keeps the final separator, and
        // ExtractFileDir drops it.
        QCOMPARE(ExtractFilePath("/cd/Gry\\setup.exe"), QString("/cd/Gry\\"));
        QCOMPARE(ExtractFileDir("/cd/Gry\\Demo\\setup.exe"), QString("/cd/Gry\\Demo"));
        QCOMPARE(ExtractFileDir("/cd/setup.exe"), QString("/cd"));
        // For a file directly under the root, the directory keeps the lone "/" rather than
        // becoming empty.
        QCOMPARE(ExtractFileDir("/setup.exe"), QString("/"));
        QCOMPARE(ExtractFilePath("http:\\\\host\\page"), QString("http:\\\\host\\"));
        // A name with no separator has no path part, so the result is empty.
        QCOMPARE(ExtractFilePath("plain"), QString());
    }
};

QTEST_GUILESS_MAIN(TestContentFile)
#include "test_contentfile.moc"
