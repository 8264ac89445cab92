#include "app/WindowSkin.h"

#include "app/Commands.h"
#include "content/Ansi.h"
#include "controls/BatonG.h"
#include "controls/MenuTree.h"
#include "core/Paths.h"
#include "core/SysUtils.h"
#include "desktop/Application.h"
#include "desktop/WindowShape.h"
#include "pictures/Picture.h"
#include "skin/PartnerOutline.h"
#include "skin/WindowOutline.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>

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

} // namespace

TWindowSkin::TWindowSkin(const TSkinnedControls &controls)
    : QObject(controls.window)
    , m_controls(controls)
{
}

void TWindowSkin::Keep(TSkinContent &&content)
{
    m_tlo = content.Tlo;
    m_menuBox = content.MenuBox;
    m_opisBox = content.OpisBox;
    m_nazwaBox = content.NazwaBox;
    m_buttonRecs = std::move(content.ButtonRecs);
}

int TWindowSkin::BlendStep() const
{
    const int32_t c = m_tlo.Corner;
    if (c == -1 || c > 200)
        return 0;
    if (c <= 20)
        return 15;
    if (c <= 60)
        return 25;
    return 60;
}

void TWindowSkin::LADUJ(TPictureSource *pictures)
{
    showBackground(pictures);
    applyOutline(pictures);
    placeControls();
    makeButtons(pictures);
    orderTabs();
}

// The background picture and the window's size; without the picture the program ends.
void TWindowSkin::showBackground(TPictureSource *pictures)
{
    TBatonG *gTlo = m_controls.gTlo;
    if (FileExists(TContentPath(m_tlo.TloFile))) {
        gTlo->Obraz()->LoadWithPartner(m_tlo.TloFile, pictures);
        gTlo->SetPicture(*gTlo->Obraz());
        m_controls.window->resize(clampSide(m_tlo.Width), clampSide(m_tlo.Height));
    } else {
        Application().MessageBox(QStringLiteral("Brak pliku z grafiką!"), ProgramTitle(), MB_ICONERROR);
        Application().Terminate();
    }
}

// The outline: the mask's opaque pixels, or a rounded rectangle one pixel larger than the
// window to the right and bottom.
void TWindowSkin::applyOutline(TPictureSource *pictures)
{
    QWidget *window = m_controls.window;
    if (m_tlo.Corner == -1 && FileExists(TContentPath(m_tlo.AlphaFile))) {
        const QImage mask = LoadPictureFile(m_tlo.AlphaFile, nullptr, pictures);
        // Clipped to the window, and no finer than the window system takes in one piece.
        const qsizetype maxRects = MaxOutlineRects(ServerRequestUnits());
        const std::optional<QRegion> region = MaskOutline(mask, window->size(), maxRects);
        if (!region)
            window->clearMask();
        else if (region->isEmpty())
            window->setMask(QRegion(-1, -1, 1, 1)); // nothing of the window is left to show
        else
            window->setMask(*region);
        // On a screen of pixel ratio 2 the mask's partner gives a finer outline, set once the
        // window exists (TForm1::setVisible).
        m_deviceOutline = PartnerOutline(m_tlo.AlphaFile, mask.size(), window->size(), window->devicePixelRatioF(),
                                         maxRects);
    } else {
        window->setMask(RoundedOutline(window->size(), m_tlo.Corner));
    }
}

// The tree, the pane and the title where the skin puts them.
void TWindowSkin::placeControls()
{
    auto place = [](QWidget *w, const TBox &box) {
        w->setGeometry(clampPlace(box.Left), clampPlace(box.Top), clampSide(box.Width), clampSide(box.Height));
    };
    place(m_controls.gMenu, m_menuBox);
    place(m_controls.gOpis, m_opisBox);
    place(m_controls.gNazwa, m_nazwaBox);
    // The title goes to the front of the pictures; the tree and the pane stay above it, and
    // the buttons made below come between.
    m_controls.gNazwa->stackUnder(m_controls.gMenu);
}

// One image button per button record, each above the ones before it and below the tree and
// the pane.
void TWindowSkin::makeButtons(TPictureSource *pictures)
{
    m_buttons.resize(m_buttonRecs.size(), nullptr);
    for (size_t i = 0; i < m_buttonRecs.size(); ++i) {
        const TBatonRec &rec = m_buttonRecs[i];
        TBatonG *&button = m_buttons[i];
        if (!button) {
            button = new TBatonG(m_controls.window);
            button->setObjectName(QStringLiteral("Baton%1").arg(i));
            emit ButtonMade(button);
        }
        button->stackUnder(m_controls.gMenu);
        button->show();
        button->SetTag(int(i) + kFirstButtonTag);
        button->SetTransparent(rec.Transparent);
        button->Obraz()->LoadWithPartner(rec.FileA, pictures);
        button->SetPicture(*button->Obraz());
        button->SetCzy_Over(rec.HasOver);
        if (rec.HasOver)
            button->ObrazOver()->LoadWithPartner(rec.FileB, pictures);
        button->SetCzy_Click(rec.HasClick);
        if (rec.HasClick)
            button->ObrazClick()->LoadWithPartner(rec.FileC, pictures);
        button->setGeometry(clampPlace(rec.Left), clampPlace(rec.Top), clampSide(rec.Width), clampSide(rec.Height));
        button->SetAutoSize(false);
        // A screen reader says the skin's name of the button, or else what it does.
        button->setAccessibleName(rec.Name.isEmpty() ? CommandName(rec.Action) : FromAnsiLine(rec.Name));
    }
}

void TWindowSkin::orderTabs()
{
    // The keyboard goes through the tree, the pane and the buttons as they lie in the
    // window: row by row from the top, each row from the left.
    std::vector<QWidget *> stops{m_controls.gMenu, m_controls.gOpis};
    stops.insert(stops.end(), m_buttons.begin(), m_buttons.end());
    std::stable_sort(stops.begin(), stops.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
