#pragma once

#include "content/SkinFile.h"

#include <QObject>
#include <QRegion>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QWidget;
class TBatonG;
class TMenuTree;
class TPictureSource;

using TGBatonArray = std::vector<TBatonG *>;

// The controls of the stored window that the skin places and dresses.
// A button's Tag is its index in the skin's button records plus this: tags 1, 2 and 3 are the
// title's, the tree's and the description's.
inline constexpr int kFirstButtonTag = 4;

struct TSkinnedControls
{
    QWidget *window;
    TBatonG *gTlo;
    QLabel *gNazwa;
    TMenuTree *gMenu;
    QPlainTextEdit *gOpis;
};

// The skin the main window wears: the skin file's records as read (Tlo, the three boxes, the
// buttons' records) and LADUJ, which puts them on the window: the background and the window's
// size, its outline, the controls' places, the image buttons and the tab order.
class TWindowSkin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWindowSkin)

public:
    // Belongs to controls.window, and makes its buttons there.
    explicit TWindowSkin(const TSkinnedControls &controls);

    // Takes over the skin file's records, as far as they were read.
    void Keep(TSkinContent &&content);

    // pictures: the skin's pictures decoded ahead by the start-up, or null. Throws the
    // pictures' errors, leaving what was done before them.
    void LADUJ(TPictureSource *pictures);

    const TTloRec &Tlo() const { return m_tlo; }
    const TEBatonArray &ButtonRecs() const { return m_buttonRecs; }
    // One per button record once LADUJ has run; null for those it did not reach.
    const TGBatonArray &Buttons() const { return m_buttons; }
    // The outline in device pixels from the mask's partner, on a screen of pixel ratio 2.
    const std::optional<QRegion> &DeviceOutline() const { return m_deviceOutline; }
    // The step of the window's fades by the corner's size; 0 for none.
    int BlendStep() const;

signals:
    // A button was made: the window hears its releases.
    void ButtonMade(TBatonG *button);

private:
    void showBackground(TPictureSource *pictures);
    void applyOutline(TPictureSource *pictures);
    void placeControls();
    void makeButtons(TPictureSource *pictures);
    void orderTabs();

    TSkinnedControls m_controls;
    TTloRec m_tlo;
    TBox m_menuBox;
    TBox m_opisBox;
    TBox m_nazwaBox;
    TEBatonArray m_buttonRecs;
    TGBatonArray m_buttons;
    std::optional<QRegion> m_deviceOutline;
};
