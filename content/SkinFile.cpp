#include "content/SkinFile.h"

#include "content/ContentFile.h"
#include "content/SysUtils.h"

#include <QFileInfo>

TFontStyles ApplyStyleCode(TFontStyles style, int32_t c)
{
    if (c == 0)
        return 0;
    if (c >= 1000) {
        style |= fsStrikeOut;
        c -= 1000;
    }
    if (c >= 100) {
        style |= fsUnderline;
        c -= 100;
    }
    if (c >= 10) {
        style |= fsItalic;
        c -= 10;
    }
    if (c >= 1)
        style |= fsBold;
    return style;
}

namespace {

constexpr int kButton = 0x02;
constexpr int kFonts = 0x03;

void readBox(TContentFile &file, TBox &box)
{
    const QByteArray rest = DropMarker(file.ReadLine());
    TFieldReader f(rest);
    box.Top = StrToInt(f.Next());
    box.Left = StrToInt(f.Next());
    box.Height = StrToInt(f.Next());
    box.Width = StrToInt(f.Next());
}

void readButton(const QByteArray &line, int n, const QString &skinDir, TEBatonArray &recs)
{
    const QByteArray rest = DropMarker(line);
    recs.emplace_back();
    TBatonRec &b = recs.back();
    TFieldReader f(rest);
    b.Name = f.Next();
    b.Top = StrToInt(f.Next());
    b.Left = StrToInt(f.Next());
    b.Height = StrToInt(f.Next());
    b.Width = StrToInt(f.Next());
    b.Transparent = StrToBool(f.Next());
    b.Action = ToByte(StrToInt(f.Next()));
    b.HasOver = StrToBool(f.Next());
    b.HasClick = StrToBool(f.Next());
    b.Target = f.Next();
    const QString stem = skinDir + QString::number(n);
    b.FileA = stem + QStringLiteral("_A.bmp");
    b.FileB = stem + QStringLiteral("_B.bmp");
    b.FileC = stem + QStringLiteral("_C.bmp");
}

void readFonts(const QByteArray &line, TSkinFontSink &sink)
{
    const QByteArray rest = DropMarker(line);
    TFieldReader f(rest);
    for (TSkinControl c : {TSkinControl::Nazwa, TSkinControl::Menu, TSkinControl::Opis}) {
        sink.SetFontName(c, f.Next());
        sink.SetFontSize(c, StrToInt(f.Next()));
        sink.SetFontColor(c, StrToInt(f.Next()));
        sink.SetFontStyleCode(c, StrToInt(f.Next()));
    }
    sink.SetColor(TSkinControl::Menu, StrToInt(f.Next()));
    sink.SetColor(TSkinControl::Opis, StrToInt(f.Next()));
}

} // namespace

TSkinResult ReadSkinFile(const QString &path, const QString &dataDir, TSkinContent &c,
                         TSkinFontSink &fonts)
{
    if (!QFileInfo(path).isFile())
        return TSkinResult::Missing;
    TContentFile file(path);
    ParseSkin(file, dataDir, c, fonts);
    return TSkinResult::Loaded;
}

void ParseSkin(TContentFile &file, const QString &dataDir, TSkinContent &c, TSkinFontSink &fonts)
{
    const QByteArray first = DropMarker(file.ReadLine());
    TFieldReader f(first);
    c.Tlo.Corner = StrToInt(f.Next());
    c.Tlo.Height = StrToInt(f.Next());
    c.Tlo.Width = StrToInt(f.Next());
    const QString skinDir = dataDir + QStringLiteral("Skin/");
    c.Tlo.TloFile = skinDir + QStringLiteral("TLO.jpg");
    c.Tlo.AlphaFile = skinDir + QStringLiteral("TLO_Alpha.jpg");

    readBox(file, c.MenuBox);
    readBox(file, c.OpisBox);
    readBox(file, c.NazwaBox);

    // An empty line (or the end of the file) ends the buttons, with no font line.
    QByteArray line = file.ReadLine();
    for (int n = 0; Marker(line) == kButton; ++n) {
        readButton(line, n, skinDir, c.ButtonRecs);
        line = file.ReadLine();
    }
    if (Marker(line) == kFonts)
        readFonts(line, fonts);
}
