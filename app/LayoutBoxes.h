#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <vector>

class TWindowSkin;
struct TPlayerSettings;

// What the author's tool shows over a disc's window when asked for the layout (preview
// --boxes, which starts the player with VORNELLE_BOXES=1): the title, tree and description
// boxes and every button's hit area, each outlined with its name (a button's number, as its
// pictures n_A.bmp and check name it, and its command), and the outline the mask gives the
// window. The window works as ever beneath it: the overlay takes no pointer and no focus.
class TLayoutBoxes final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLayoutBoxes)

public:
    struct TBoxMark
    {
        QRect rect;
        QString label;
        QColor colour;
    };

    // Lies over all of window's children; outline: the window's outline from its mask, or an
    // empty region when it has none of that kind.
    TLayoutBoxes(QWidget *window, std::vector<TBoxMark> marks, const QRegion &outline);

    const std::vector<TBoxMark> &Marks() const { return m_marks; }
    // The outline's edge as drawn; null when the window has no outline from a mask.
    const QImage &OutlineEdge() const { return m_outlineEdge; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<TBoxMark> m_marks;
    QRegion m_outline;
    QImage m_outlineEdge;
};

// The edge pixels of a region within size: those inside it with a neighbour (left, right,
// above or below) outside it or past the edge of size, in colour; the rest transparent.
QImage RegionEdge(const QRegion &region, const QSize &size, const QColor &colour);

// Lays the boxes over the main window when the player's settings ask for them: the boxes of
// the stored window's title (gNazwa), tree (gMenu) and description (gOpis) and the skin's
// buttons, and the mask's outline when the skin takes the outline from the mask.
void ShowLayoutBoxes(QWidget *window, const TWindowSkin &skin, const TPlayerSettings &settings);
