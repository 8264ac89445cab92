// Draws the sample disc's pictures: background, mask, button pictures and screenshots.
// Build the demo_artwork target and run it with the disc folder as its argument.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr int W = 640;
constexpr int H = 420;

QPainterPath outline()
{
    // A rounded body with a wave along the bottom edge and a tab behind the title.
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 14, W - 12, H - 34), 34, 34);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(150, 2, 340, 40), 18, 18);
    QPainterPath wave;
    wave.moveTo(6, H - 60);
    for (int x = 6; x <= W - 6; x += 4)
        wave.lineTo(x, H - 24 + 10 * std::sin(x / 40.0));
    wave.lineTo(W - 6, H - 60);
    wave.closeSubpath();
    return body.united(tab).united(wave);
}

void background(const QString &dir)
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor(18, 48, 96));
    g.setColorAt(0.55, QColor(34, 92, 148));
    g.setColorAt(1, QColor(12, 30, 64));
    p.fillPath(outline(), g);
    p.setClipPath(outline());
    for (int i = 0; i < 14; ++i) {
        QRadialGradient r(QPointF(60 + i * 47, 40 + (i * 73) % 340), 30 + (i * 13) % 70);
        r.setColorAt(0, QColor(255, 255, 255, 40));
        r.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(r);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(60 + i * 47, 40 + (i * 73) % 340), 30 + (i * 13) % 70, 30 + (i * 13) % 70);
    }
    p.setPen(QPen(QColor(200, 220, 255, 160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(28, 72, 274, 248), 8, 8);
    p.drawRoundedRect(QRectF(312, 72, 300, 248), 8, 8);
    p.setPen(QPen(QColor(255, 210, 90), 3));
    p.drawLine(44, 62, 540, 62);
    p.end();
    img.save(dir + "/TLO.jpg", "JPEG", 90);

    QImage mask(W, H, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter m(&mask);
    m.fillPath(outline(), Qt::white);
    m.end();
    mask.save(dir + "/TLO_Alpha.jpg", "JPEG", 95);
}

enum class State { Normal, Hover, Click };

void glyph(QPainter &p, int kind, const QRectF &r)
{
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const double s = r.width() / 4;
    switch (kind) {
    case 0: { // run
        QPolygonF t{{c.x() - s * 0.7, c.y() - s}, {c.x() + s, c.y()}, {c.x() - s * 0.7, c.y() + s}};
        p.setBrush(Qt::white);
        p.drawPolygon(t);
        break;
    }
    case 1: // screenshot
        p.drawRect(QRectF(c.x() - s, c.y() - s * 0.75, 2 * s, 1.5 * s));
        p.drawLine(QPointF(c.x() - s, c.y() + s * 0.5), QPointF(c.x() - s * 0.2, c.y() - s * 0.2));
        p.drawLine(QPointF(c.x() - s * 0.2, c.y() - s * 0.2), QPointF(c.x() + s, c.y() + s * 0.6));
        break;
    case 2: // copy
        p.drawRect(QRectF(c.x() - s, c.y() - s, 1.3 * s, 1.3 * s));
        p.drawRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.3, 1.3 * s, 1.3 * s));
        break;
    case 3: { // disc folder
        QPainterPath f;
        f.moveTo(c.x() - s, c.y() + s * 0.8);
        f.lineTo(c.x() - s, c.y() - s * 0.8);
        f.lineTo(c.x() - s * 0.3, c.y() - s * 0.8);
        f.lineTo(c.x(), c.y() - s * 0.5);
        f.lineTo(c.x() + s, c.y() - s * 0.5);
        f.lineTo(c.x() + s, c.y() + s * 0.8);
        f.closeSubpath();
        p.drawPath(f);
        break;
    }
    case 4: // web
        p.drawEllipse(c, s, s);
        p.drawEllipse(c, s * 0.45, s);
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        break;
    case 5: { // music
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x() - s * 0.5, c.y() + s * 0.6), s * 0.35, s * 0.28);
        p.drawLine(QPointF(c.x() - s * 0.18, c.y() + s * 0.6), QPointF(c.x() - s * 0.18, c.y() - s));
        p.drawLine(QPointF(c.x() - s * 0.18, c.y() - s), QPointF(c.x() + s * 0.7, c.y() - s * 0.6));
        break;
    }
    case 6: // about
        p.drawEllipse(c, s, s);
        p.drawLine(QPointF(c.x(), c.y() - s * 0.1), QPointF(c.x(), c.y() + s * 0.55));
        p.drawPoint(QPointF(c.x(), c.y() - s * 0.5));
        break;
    case 7: // minimise
        p.drawLine(QPointF(c.x() - s, c.y() + s * 0.6), QPointF(c.x() + s, c.y() + s * 0.6));
        break;
    case 8: // close
        p.drawLine(QPointF(c.x() - s * 0.7, c.y() - s * 0.7), QPointF(c.x() + s * 0.7, c.y() + s * 0.7));
        p.drawLine(QPointF(c.x() + s * 0.7, c.y() - s * 0.7), QPointF(c.x() - s * 0.7, c.y() + s * 0.7));
        break;
    }
}

void button(const QString &dir, int n, int size, bool keyed, State state)
{
    QImage img(size, size, QImage::Format_RGB32);
    // A keyed button's corner colour (magenta) is left out when it is drawn.
    img.fill(keyed ? QColor(255, 0, 255) : QColor(30, 74, 128));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, !keyed);
    const QColor base = n == 8 ? QColor(190, 40, 40) : QColor(40, 110, 190);
    const QColor face = state == State::Hover ? base.lighter(140) : state == State::Click ? base.darker(150) : base;
    const QRectF r = QRectF(2, 2, size - 4, size - 4).translated(state == State::Click ? 1 : 0, state == State::Click ? 1 : 0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(130));
    g.setColorAt(1, face);
    p.setBrush(g);
    p.setPen(QPen(QColor(220, 235, 255), 1.5));
    if (keyed)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 10, 10);
    glyph(p, n, r);
    p.end();
    const char *suffix = state == State::Normal ? "_A" : state == State::Hover ? "_B" : "_C";
    img.save(QString("%1/%2%3.bmp").arg(dir).arg(n).arg(suffix), "BMP");
}

void screenshot(const QString &path, int w, int h, const QColor &tone, const QString &label)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, tone.lighter(150));
    g.setColorAt(1, tone.darker(160));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    QFont f("DejaVu Sans", 22, QFont::Bold);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, label);
    p.end();
    img.save(path, path.endsWith(".bmp") ? "BMP" : "JPEG", 85);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString disc = argc > 1 ? argv[1] : ".";
    const QString skin = disc + "/Dane/Skin";
    QDir().mkpath(skin);
    background(skin);
    for (int n = 0; n < 9; ++n) {
        const int size = n >= 7 ? 28 : 56;
        for (State s : {State::Normal, State::Hover, State::Click}) {
            if (n == 7 && s == State::Hover)
                continue; // the minimise button has no hover picture
            button(skin, n, size, n == 8, s);
        }
    }
    QDir().mkpath(disc + "/Zrzuty");
    screenshot(disc + "/Zrzuty/powitanie.jpg", 480, 320, QColor(40, 120, 80), QString::fromUtf8("Powitanie"));
    screenshot(disc + "/Zrzuty/zolw.bmp", 320, 240, QColor(120, 90, 30), QString::fromUtf8("Żółw liczący"));
    screenshot(disc + "/Zrzuty/instrukcja.jpg", 560, 380, QColor(70, 70, 130), QString::fromUtf8("Instrukcja"));
    screenshot(disc + "/Zrzuty/galeria.jpg", 600, 400, QColor(130, 50, 90), QString::fromUtf8("Galeria tapet"));
    QDir().mkpath(disc + "/Galeria/Tapety");
    screenshot(disc + "/Galeria/Tapety/Zachód słońca.jpg", 800, 500, QColor(200, 90, 40), QString::fromUtf8("Zachód słońca"));
    screenshot(disc + "/Galeria/Tapety/Las.jpg", 800, 500, QColor(40, 120, 60), QString::fromUtf8("Las"));
    screenshot(disc + "/Galeria/Tapety/Morze.jpg", 800, 500, QColor(30, 80, 160), QString::fromUtf8("Morze"));
    return 0;
}
