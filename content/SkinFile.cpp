/*
 * Reads a skin file made of a window line, three box lines, a run of button lines and an optional
 * font line, in that fixed order. Number and yes/no fields go through Fields. Without an observer
 * a bad field throws; with one, the error is reported and the field counts as 0 or no. Records are
 * appended or filled before their fields are read, so an error leaves every value before it in
 * place, and font settings go straight to the sink.
 */
#include "content/SkinFile.h"

#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "core/SysUtils.h"

#include <QFileInfo>

TFontStyles ApplyStyleCode(TFontStyles style, int32_t c)
{
    // A code of 0 clears even the styles already set; a negative code adds nothing.
    if (c == 0)
        return 0;
    // Each digit place is tested once, highest first: 1110 goes to 110, 10, then 0, adding
    // strike-out, underline and italic but not bold.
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

constexpr int kButton = kSkinButtonMarker;
constexpr int kFonts = kSkinFontsMarker;

// Converts fields one after another. Without an observer a field that does not convert throws,
// as the player reads; with one, it is reported with its line and field and counts as 0 or no.
class Fields final
{
public:
    Fields(const QByteArray &rest, TContentObserver *observer, int line)
        : m_reader(rest)
        , m_observer(observer)
        , m_line(line)
    {
    }

    QByteArray Text()
    {
        // The count rises before reading, so the first field is 1, matching the observer's
        // numbering.
        ++m_field;
        return m_reader.Next();
    }
    int32_t Int()
    {
        const QByteArray text = Text();
        if (!m_observer)
            return StrToInt(text);
        try {
            return StrToInt(text);
        } catch (const EConvertError &e) {
            m_observer->Error(m_line, m_field, TContentObserver::ErrorKind::Convert, e.Message());
            return 0;
        }
    }
    bool Bool()
    {
        const QByteArray text = Text();
        if (!m_observer)
            return StrToBool(text);
        try {
            return StrToBool(text);
        } catch (const EConvertError &e) {
            m_observer->Error(m_line, m_field, TContentObserver::ErrorKind::Convert, e.Message());
            return false;
        }
    }

private:
    TFieldReader m_reader;
    TContentObserver *m_observer;
    int m_line;
    int m_field = 0;
};

void readBox(TContentFile &file, TBox &box, TContentObserver *observer)
{
    // The line's marker is dropped without being tested, and the line number is taken after the
    // line has been read.
    const QByteArray rest = DropMarker(file.ReadLine());
    Fields f(rest, observer, file.LineNumber());
    box.Top = f.Int();
    box.Left = f.Int();
    box.Height = f.Int();
    box.Width = f.Int();
}

void readButton(const QByteArray &line, int n, const QString &skinDir, TEBatonArray &recs,
                TContentObserver *observer, int lineNumber)
{
    const QByteArray rest = DropMarker(line);
    // The record exists before any field converts, so a throw leaves a partly filled button at the
    // end of the array.
    recs.emplace_back();
    TBatonRec &b = recs.back();
    Fields f(rest, observer, lineNumber);
    b.Name = f.Text();
    b.Top = f.Int();
    b.Left = f.Int();
    b.Height = f.Int();
    b.Width = f.Int();
    b.Transparent = f.Bool();
    const int32_t command = f.Int();
    if (observer)
        observer->SkinCommand(n, lineNumber, command);
    // The observer has already seen the command as written; only ToByte's result is kept.
    b.Action = ToByte(command);
    b.HasOver = f.Bool();
    b.HasClick = f.Bool();
    b.Target = f.Text();
    // Picture names come from the button's position n, not from its Name field: the fourth button
    // (n 3) uses 3_A.bmp, 3_B.bmp and 3_C.bmp.
    const QString stem = skinDir + QString::number(n);
    b.FileA = stem + QLatin1String(kButtonNormalSuffix);
    b.FileB = stem + QLatin1String(kButtonHoverSuffix);
    b.FileC = stem + QLatin1String(kButtonClickSuffix);
}

void readFonts(const QByteArray &line, TSkinFontSink &sink, TContentObserver *observer, int lineNumber)
{
    const QByteArray rest = DropMarker(line);
    Fields f(rest, observer, lineNumber);
    // Each control takes four fields, in the order title, tree, description, followed by the
    // tree's and the description's background colours: fourteen fields in all.
    for (TSkinControl c : {TSkinControl::Nazwa, TSkinControl::Menu, TSkinControl::Opis}) {
        sink.SetFontName(c, f.Text());
        sink.SetFontSize(c, f.Int());
        sink.SetFontColor(c, f.Int());
        sink.SetFontStyleCode(c, f.Int());
    }
    sink.SetColor(TSkinControl::Menu, f.Int());
    sink.SetColor(TSkinControl::Opis, f.Int());
}

} // namespace

TSkinResult ReadSkinFile(const QString &path, const QString &dataDir, TSkinContent &c,
                         TSkinFontSink &fonts)
{
    // A missing file is reported before any open is tried; any other open failure throws from
    // TContentFile.
    if (!QFileInfo(path).isFile())
        return TSkinResult::Missing;
    TContentFile file(path);
    ParseSkin(file, dataDir, c, fonts);
    return TSkinResult::Loaded;
}

void ParseSkin(TContentFile &file, const QString &dataDir, TSkinContent &c, TSkinFontSink &fonts,
               TContentObserver *observer)
{
    const QByteArray first = DropMarker(file.ReadLine());
    Fields f(first, observer, file.LineNumber());
    c.Tlo.Corner = f.Int();
    c.Tlo.Height = f.Int();
    c.Tlo.Width = f.Int();
    const QString skinDir = dataDir + QLatin1String(kSkinFolder) + QLatin1Char('/');
    c.Tlo.TloFile = skinDir + QLatin1String(kBackgroundFileName);
    c.Tlo.AlphaFile = skinDir + QLatin1String(kMaskFileName);

    // The boxes come in a fixed order: tree box, description box, title box, as in kSkinBoxNames.
    readBox(file, c.MenuBox, observer);
    readBox(file, c.OpisBox, observer);
    readBox(file, c.NazwaBox, observer);

    // An empty line (or the end of the file) ends the buttons, with no font line.
    QByteArray line = file.ReadLine();
    // Buttons are numbered from 0 in file order; the first line without the button marker ends the
    // run.
    for (int n = 0; Marker(line) == kButton; ++n) {
        if (observer)
            observer->SkinButton(n, file.LineNumber());
        readButton(line, n, skinDir, c.ButtonRecs, observer, file.LineNumber());
        line = file.ReadLine();
    }
    // Only the line that ended the buttons is tested for the font marker; nothing after it is
    // read.
    if (Marker(line) == kFonts) {
        if (observer)
            observer->SkinFonts(file.LineNumber());
        readFonts(line, fonts, observer, file.LineNumber());
    }
}
