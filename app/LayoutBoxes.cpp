/*
 * Lays a see-through overlay over a window that outlines its named controls and skin buttons, each
 * with a label, and draws the edge of the window's mask. ShowLayoutBoxes gathers the marks and
 * creates the overlay as a child of the window, which then owns it. The overlay watches the
 * window's resizes to keep its own size, and the edge image, matched to the window. Painting only
 * copies the ready-made edge image and draws the boxes and labels on top.
 */
#include "app/LayoutBoxes.h"

#include "app/Commands.h"
#include "app/WindowSkin.h"
#include "core/PlayerSettings.h"
#include "controls/BatonG.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kBoxColour(255, 216, 0);
const QColor kButtonColour(0, 229, 255);
const QColor kOutlineColour(255, 48, 128);

} // namespace

TLayoutBoxes::TLayoutBoxes(QWidget *window, std::vector<TBoxMark> marks, const QRegion &outline)
    : QWidget(window)
    , m_marks(std::move(marks))
    , m_outline(outline)
{
    setObjectName(QStringLiteral("LayoutBoxes"));
    // Clicks and the pointer pass through to the controls beneath, so the window behaves as it
    // does without the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    // The edge image is built once for each window size; painting only copies it.
    if (!m_outline.isEmpty())
        m_outlineEdge = RegionEdge(m_outline, size(), kOutlineColour);
    // Resizes of the window reach eventFilter, because RegionEdge's image and this widget must
    // keep the window's size.
    window->installEventFilter(this);
    raise();
    show();
}

bool TLayoutBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (!m_outline.isEmpty())
            m_outlineEdge = RegionEdge(m_outline, size(), kOutlineColour);
    }
    // The base result is returned and nothing is consumed, so the window still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void TLayoutBoxes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_outlineEdge.isNull())
        p.drawImage(0, 0, m_outlineEdge);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    for (const TBoxMark &m : m_marks) {
        if (m.rect.isEmpty())
            continue;
        // On the box's own edge pixels, so that what is drawn is exactly what it covers.
        p.setPen(QPen(m.colour, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m.rect.adjusted(0, 0, -1, -1));
    }
    // Each name inside its box's top-left corner, moved down a line at a time while it would
    // cover a name before it: buttons side by side are narrower than their names.
    std::vector<QRect> taken;
    for (const TBoxMark &m : m_marks) {
        if (m.rect.isEmpty())
            continue;
        // Inset one pixel from the box's corner and padded two pixels on each side: text 40 pixels
        // wide gives a label 44 wide.
        QRect label(m.rect.topLeft() + QPoint(1, 1), metrics.boundingRect(m.label).adjusted(-2, 0, 2, 0).size());
        // Ends once the label has moved below every label placed before it, since each step moves
        // it down a full label height.
        while (std::any_of(taken.begin(), taken.end(), [&](const QRect &t) { return t.intersects(label); }))
            label.translate(0, label.height());
        taken.push_back(label);
        p.fillRect(label, QColor(0, 0, 0, 190));
        p.setPen(m.colour);
        p.drawText(label, Qt::AlignCenter, m.label);
    }
}

QImage RegionEdge(const QRegion &region, const QSize &size, const QColor &colour)
{
    QImage inside(size, QImage::Format_Grayscale8);
    // 0 marks outside and white marks inside; the painter's scope closes before the scan lines are
    // read, so the fills are finished.
    inside.fill(0);
    {
        QPainter p(&inside);
        for (const QRect &r : region)
            p.fillRect(r, Qt::white);
    }
    QImage edge(size, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    const int w = size.width();
    const int h = size.height();
    const QRgb pixel = colour.rgba();
    // Pixels past the image count as outside, so a region reaching the edge is outlined there too:
    // a full 4×3 region marks its 10 border pixels and leaves the 2 inner ones transparent.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside.constScanLine(y)[x] != 0; };
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(edge.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (in(x, y) && !(in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1)))
                line[x] = pixel;
        }
    }
    return edge;
}

void ShowLayoutBoxes(QWidget *window, const TWindowSkin &skin, const TPlayerSettings &settings)
{
    if (!settings.Boxes)
        return;
    std::vector<TLayoutBoxes::TBoxMark> marks;
    // By the names the skin's sources give the boxes.
    const std::pair<const char *, const char *> boxes[] = {{"gNazwa", "title-box"}, {"gMenu", "tree-box"}, {"gOpis", "description-box"}};
    for (const auto &[control, name] : boxes) {
        if (const auto *w = window->findChild<QWidget *>(QLatin1String(control)))
            marks.push_back({w->geometry(), QLatin1String(name), kBoxColour});
    }
    const TEBatonArray &recs = skin.ButtonRecs();
    const TGBatonArray &buttons = skin.Buttons();
    // Bounded by the shorter of the two arrays; slots with no button object are skipped.
    for (size_t n = 0; n < buttons.size() && n < recs.size(); ++n) {
        if (buttons[n])
            marks.push_back({buttons[n]->geometry(), QStringLiteral("%1 %2").arg(n).arg(CommandName(recs[n].Action)), kButtonColour});
    }
    // The mask gives the outline only when the skin's Corner is -1; otherwise the region is empty
    // and no edge is drawn.
    const QRegion outline = skin.Tlo().Corner == -1 ? window->mask() : QRegion();
    new TLayoutBoxes(window, std::move(marks), outline);
}
