#include "app/Unit1.h"

#include "app/Guarded.h"
#include "app/MenuTreeModel.h"
#include "app/StartAhead.h"
#include "content/ContentFile.h"
#include "core/SysUtils.h"
#include "controls/BatonG.h"
#include "content/Ansi.h"
#include "desktop/Application.h"
#include "skin/Graphics.h"
#include "core/Paths.h"
#include "pictures/Picture.h"
#include "desktop/WindowShape.h"
#include "skin/BitToFrm.h"
#include "skin/PartnerOutline.h"
#include "skin/RoundRect.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <optional>

// Start-up: the menu file, the skin file, and LADUJ, which puts the skin on the window.

namespace {

// Larger windows than this are not something a screen can show (nor a picture the program
// accepts); sizes are kept inside it, and places within that distance of the window, so that
// no edge runs past the range of a coordinate.
constexpr int kMaxWindowSide = 8192;

int clampSide(int32_t v)
{
    return std::clamp<int32_t>(v, 0, kMaxWindowSide);
}

int clampPlace(int32_t v)
{
    return std::clamp<int32_t>(v, -kMaxWindowSide, kMaxWindowSide);
}

// The skin's style bits are the font's.
static_assert(fsBold == 1 && fsItalic == 2 && fsUnderline == 4 && fsStrikeOut == 8);

// Gathers the font line of the skin for the three text controls and gives each control its
// font once (Apply), so that neither the toolkit's font lookup nor the title's fitting runs
// for every single attribute. Colours go to the controls as they are read.
class TFontSink final : public TSkinFontSink
{
public:
    explicit TFontSink(TForm1 &form)
        : m_form(form)
    {
    }

    void SetFontName(TSkinControl c, const QByteArray &name) override
    {
        ::SetFontName(font(c), name);
    }
    void SetFontSize(TSkinControl c, int32_t points) override
    {
        ::SetFontSize(font(c), points);
    }
    void SetFontColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        const QColor q = ColorFromTColor(color);
        p.setColor(QPalette::WindowText, q);
        p.setColor(QPalette::Text, q);
        w->setPalette(p);
    }
    void SetFontStyleCode(TSkinControl c, int32_t code) override
    {
        QFont &f = font(c);
        SetFontStyleBits(f, ApplyStyleCode(FontStyleBits(f), code));
    }
    void SetColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, ColorFromTColor(color));
        w->setPalette(p);
    }

    // The fonts gathered so far go to their controls; the title fits its text to a new font,
    // as it does to a new text.
    void Apply()
    {
        for (TSkinControl c : {TSkinControl::Nazwa, TSkinControl::Menu, TSkinControl::Opis}) {
            std::optional<QFont> &f = m_fonts[size_t(c)];
            if (!f)
                continue;
            control(c)->setFont(*f);
            if (c == TSkinControl::Nazwa)
                m_form.gNazwa->adjustSize();
            f.reset();
        }
    }

private:
    QFont &font(TSkinControl c)
    {
        std::optional<QFont> &f = m_fonts[size_t(c)];
        if (!f)
            f = control(c)->font();
        return *f;
    }

    QWidget *control(TSkinControl c) const
    {
        switch (c) {
        case TSkinControl::Nazwa: return m_form.gNazwa;
        case TSkinControl::Menu: return m_form.gMenu;
        case TSkinControl::Opis: return m_form.gOpis;
        }
        return m_form.gOpis;
    }

    TForm1 &m_form;
    std::array<std::optional<QFont>, 3> m_fonts; // by TSkinControl
};

// A content line for a one-line message: control bytes as \xNN, a long line cut.
QString shownOnOneLine(const QByteArray &line)
{
    constexpr qsizetype kMax = 60;
    QString shown;
    for (const QChar c : FromAnsi(line.left(kMax)))
        shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return line.size() > kMax ? shown + QStringLiteral("…") : shown;
}

} // namespace

void TForm1::FormCreate()
{
    DataDir = DataFolderPath(RootDir);
    const auto aheadOver = qScopeGuard([this] { m_ahead.reset(); });
    Guarded([this] {
        try {
            LoadMenu();
            if (m_abandoned)
                return;
            LoadSkin();
            if (m_abandoned)
                return;
            LADUJ();
            if (!MusicList.isEmpty())
                Muzykuj(true);
        } catch (...) {
            m_ahead.reset(); // nothing of it goes on behind the error box
            throw;
        }
    });
}

// Reads one content file: `read` says whether the file is missing, which abandons the start-up;
// `keep` takes over whatever was read, also when reading stopped at an error (which then goes on).
template <typename Read, typename Keep>
void TForm1::readKeeping(const QString &path, Read read, Keep keep)
{
    bool missing = false;
    try {
        missing = read();
    } catch (...) {
        keep();
        throw;
    }
    keep();
    if (missing) {
        m_abandoned = true;
        m_endReason = path + QStringLiteral(": no such file");
    }
}

void TForm1::LoadMenu()
{
    TMenuContent content;
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content] {
        if (content.HasTitle) {
            gNazwa->setText(FromAnsiLine(content.Title));
            gNazwa->adjustSize();
        }
        MenuRecs = std::move(content.MenuRecs);
        for (const QByteArray &path : content.MusicPaths)
            MusicList.append(DiscPath(RootDir, FromAnsi(path)));
        m_nodes = std::move(content.Nodes);
        m_model->SetNodes(&m_nodes);
        if (content.TerminateRequested) {
            Application().Terminate();
            m_endReason = MenuFilePath(DataDir)
                          + QStringLiteral(": the first line is \"%1\", not \"%2\"")
                                .arg(shownOnOneLine(content.Version), QLatin1StringView(kMenuVersion));
        }
    };

    m_model->SetNodes(nullptr);
    m_nodes.Clear();
    const QString path = TContentPath(MenuFilePath(DataDir)).Local();
    readKeeping(path, [&] { return ReadMenuFile(path, content) == TLoadResult::Missing; }, keep);
}

void TForm1::LoadSkin()
{
    TSkinContent content;
    TFontSink fonts(*this);
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content, &fonts] {
        fonts.Apply();
        Tlo = content.Tlo;
        MenuBox = content.MenuBox;
        OpisBox = content.OpisBox;
        NazwaBox = content.NazwaBox;
        ButtonRecs = std::move(content.ButtonRecs);
    };

    const QString path = TContentPath(SkinFilePath(DataDir)).Local();
    readKeeping(path, [&] { return ReadSkinFile(path, DataDir, content, fonts) == TSkinResult::Missing; }, keep);
}

TPictureSource *TForm1::picturesAhead() const
{
    return m_ahead ? m_ahead->Pictures() : nullptr;
}

void TForm1::LADUJ()
{
    showBackground();
    applyOutline();
    placeControls();
    makeButtons();
    orderTabs();
}

// The background picture and the window's size; without the picture the program ends.
void TForm1::showBackground()
{
    if (FileExists(TContentPath(Tlo.TloFile))) {
        gTlo->Obraz()->LoadWithPartner(Tlo.TloFile, picturesAhead());
        gTlo->SetPicture(*gTlo->Obraz());
        resize(clampSide(Tlo.Width), clampSide(Tlo.Height));
    } else {
        Application().MessageBox(QStringLiteral("Brak pliku z grafiką!"), ProgramTitle(), MB_ICONERROR);
        Application().Terminate();
    }
}

// The outline: the mask's opaque pixels, or a rounded rectangle one pixel larger than the
// window to the right and bottom.
void TForm1::applyOutline()
{
    if (Tlo.Corner == -1 && FileExists(TContentPath(Tlo.AlphaFile))) {
        const QImage mask = LoadPictureFile(Tlo.AlphaFile, nullptr, picturesAhead());
        // Clipped to the window, and no finer than the window system takes in one piece.
        const std::optional<QRegion> region = BitmapToRegion(&mask, 0, 0x646464, {size(), MaxOutlineRects()});
        if (!region)
            clearMask();
        else if (region->isEmpty())
            setMask(QRegion(-1, -1, 1, 1)); // nothing of the window is left to show
        else
            setMask(*region);
        // On a screen of pixel ratio 2 the mask's partner gives a finer outline, set once the
        // window exists (setVisible).
        m_deviceOutline = PartnerOutline(Tlo.AlphaFile, mask.size(), size(), devicePixelRatioF(), MaxOutlineRects());
    } else {
        setMask(RoundRectRegion(width() + 1, height() + 1, Tlo.Corner));
    }
}

// The tree, the pane and the title where the skin puts them.
void TForm1::placeControls()
{
    auto place = [](QWidget *w, const TBox &box) {
        w->setGeometry(clampPlace(box.Left), clampPlace(box.Top), clampSide(box.Width), clampSide(box.Height));
    };
    place(gMenu, MenuBox);
    place(gOpis, OpisBox);
    place(gNazwa, NazwaBox);
    // The title goes to the front of the pictures; the tree and the pane stay above it, and
    // the buttons made below come between.
    gNazwa->stackUnder(gMenu);
}

// One image button per button record, each above the ones before it and below the tree and
// the pane.
void TForm1::makeButtons()
{
    Buttons.resize(ButtonRecs.size(), nullptr);
    for (size_t i = 0; i < ButtonRecs.size(); ++i) {
        const TBatonRec &rec = ButtonRecs[i];
        TBatonG *&button = Buttons[i];
        if (!button) {
            button = new TBatonG(this);
            button->setObjectName(QStringLiteral("Baton%1").arg(i));
        }
        button->stackUnder(gMenu);
        button->show();
        button->SetTag(int(i) + 4);
        connect(button, &TImage::OnMouseUp, this, &TForm1::BatonMouseUp, Qt::UniqueConnection);
        button->SetTransparent(rec.Transparent);
        button->Obraz()->LoadWithPartner(rec.FileA, picturesAhead());
        button->SetPicture(*button->Obraz());
        button->SetCzy_Over(rec.HasOver);
        if (rec.HasOver)
            button->ObrazOver()->LoadWithPartner(rec.FileB, picturesAhead());
        button->SetCzy_Click(rec.HasClick);
        if (rec.HasClick)
            button->ObrazClick()->LoadWithPartner(rec.FileC, picturesAhead());
        button->setGeometry(clampPlace(rec.Left), clampPlace(rec.Top), clampSide(rec.Width), clampSide(rec.Height));
        button->SetAutoSize(false);
        // A screen reader says the skin's name of the button, or else what it does.
        button->setAccessibleName(rec.Name.isEmpty() ? CommandName(rec.Action) : FromAnsiLine(rec.Name));
    }
}
