// Draws the sample disc's pictures: background, mask, button pictures (each also at twice the
// size, as "@2x" partners for high-DPI screens) and the screenshots, one in each kind the
// viewer shows (BMP, ICO, JPEG, WMF, EMF). ninja demo_content runs it on demo/disc.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Logical size of the skin pictures at scale 1; each drawing works in these units and multiplies
// them with QPainter::scale, so the @2x background and mask are 1280 by 840 pixels.
constexpr int W = 640;
constexpr int H = 420;

// "name.ext" at scale 1, "name@2x.ext" at scale 2.
QString scaled(const QString &dir, const QString &name, const char *ext, int scale)
{
    return QStringLiteral("%1/%2%3.%4").arg(dir, name, scale == 2 ? QStringLiteral("@2x") : QString(), QLatin1String(ext));
}

// The path is built again on each call, and both the stroked edge in the background and the filled
// mask use it, so the two pictures keep the same shape.
QPainterPath outline()
{
    // A rounded body with a wave along the bottom edge and a tab behind the title: the
    // outline of the second skin (corner -1); the first shows the whole rounded rectangle.
    QPainterPath body;
    // The body starts at y 14 and ends at y 400, and the tab begins at y 2, so the tab stands
    // above the body's top edge.
    body.addRoundedRect(QRectF(6, 14, W - 12, H - 34), 34, 34);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(150, 2, 340, 40), 18, 18);
    QPainterPath wave;
    // The wave starts 60 units above the bottom. It is then closed back at that height, so the
    // region it adds reaches from there down to the sine edge.
    wave.moveTo(6, H - 60);
    // With x = 6, 10, …, 634 there are 158 points, and the last one falls exactly on W - 6; y
    // stays within 396 ± 10, so in places it dips below the body's bottom at 400.
    for (int x = 6; x <= W - 6; x += 4)
        wave.lineTo(x, H - 24 + 10 * std::sin(x / 40.0));
    wave.lineTo(W - 6, H - 60);
    wave.closeSubpath();
    // The union is a single outline: where the wave and the tab overlap the body, no inner edges
    // are left.
    return body.united(tab).united(wave);
}

void background(const QString &dir, int scale)
{
    // The format has no alpha channel, because the picture is saved as JPEG; the shape is cut by
    // the separate mask picture below.
    QImage img(W * scale, H * scale, QImage::Format_RGB32);
    img.fill(QColor(10, 24, 52));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter lets every coordinate below stay in 640 by 420 units at both sizes.
    p.scale(scale, scale);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor(18, 48, 96));
    g.setColorAt(0.55, QColor(34, 92, 148));
    g.setColorAt(1, QColor(12, 30, 64));
    p.fillRect(QRectF(0, 0, W, H), g);
    // The outline's shape, lighter, so that the second skin's cut follows a visible edge.
    p.setPen(QPen(QColor(120, 170, 230, 120), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline());
    // Fourteen soft glows with spread-out positions; for example i = 1 gives centre (107, 113) and
    // radius 43. The centres of the last ones pass x = 640, so they are only partly drawn.
    for (int i = 0; i < 14; ++i) {
        const QPointF centre(60 + i * 47, 40 + (i * 73) % 340);
        const double radius = 30 + (i * 13) % 70;
        QRadialGradient r(centre, radius);
        r.setColorAt(0, QColor(255, 255, 255, 40));
        r.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(r);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, radius, radius);
    }
    p.setPen(QPen(QColor(200, 220, 255, 160), 2));
    p.setBrush(Qt::NoBrush);
    // These are two framed panels, left and right, under the gold title line at y 62.
    p.drawRoundedRect(QRectF(28, 72, 274, 248), 8, 8);
    p.drawRoundedRect(QRectF(312, 72, 300, 248), 8, 8);
    p.setPen(QPen(QColor(255, 210, 90), 3));
    p.drawLine(QPointF(44, 62), QPointF(540, 62));
    // The painter is ended before the image is saved, so the finished drawing is what gets
    // written.
    p.end();
    img.save(scaled(dir, QStringLiteral("TLO"), "jpg", scale), "JPEG", 92);

    QImage mask(W * scale, H * scale, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter m(&mask);
    m.scale(scale, scale);
    // No antialiasing hint is set on this painter, so the mask is pure black outside the outline
    // and white inside.
    m.fillPath(outline(), Qt::white);
    m.end();
    mask.save(scaled(dir, QStringLiteral("TLO_Alpha"), "jpg", scale), "JPEG", 95);
}

// Each button has one picture per state, and the file suffixes are _A, _B and _C in this order.
enum class State { Normal, Hover, Click };

// The glyph's size follows r: s is a quarter of its width. A 56 button (r 54 wide) gets s 13.5 and
// a 3-pixel pen, while a 28 button (r 26 wide) gets s 6.5 and a 2-pixel pen. A kind outside 0 to 8
// draws nothing.
void glyph(QPainter &p, int kind, const QRectF &r)
{
    p.setPen(QPen(Qt::white, r.width() > 30 ? 3 : 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const double s = r.width() / 4;
    switch (kind) {
    case 0: { // run
        QPolygonF t{{c.x() - s * 0.6, c.y() - s}, {c.x() + s, c.y()}, {c.x() - s * 0.6, c.y() + s}};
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
        // Because the pen is wider than one pixel, this point shows as a dot above the stem.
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

// The key colour of the buttons: the player leaves out every pixel of the bottom-left pixel's
// colour, so the round buttons show the background around them.
const QColor kKey(255, 0, 255);

// Writes one BMP per call, named from the button number, the state's suffix and the scale.
void button(const QString &dir, int n, int size, State state, int scale)
{
    QImage img(size * scale, size * scale, QImage::Format_RGB32);
    // Everything outside the clipped face keeps the key colour.
    img.fill(kKey);
    QPainter p(&img);
    // The round face is cut with a hard edge, in device pixels, so that no pixel of its rim
    // is a blend of the face and the key colour (such pixels would show as a pink fringe).
    const int shift = state == State::Click ? scale : 0;
    // The rectangle is in device pixels. For size 56, scale 2, pressed: QRect(2,2,108,108) moved
    // to (4,4), which ends at 112, the image's edge.
    const QRect face = QRect(scale, scale, (size - 2) * scale, (size - 2) * scale).translated(shift, shift);
    // The clip is set before scaling and comes from a QRegion, so its edge is whole device pixels
    // whatever antialiasing is used inside it.
    p.setClipRegion(QRegion(face, QRegion::Ellipse));
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Button 8, the close button, is red; the others are blue.
    const QColor base = n == 8 ? QColor(190, 40, 40) : QColor(40, 110, 190);
    const QColor colour = state == State::Hover ? base.lighter(140) : state == State::Click ? base.darker(150) : base;
    // This is the same rectangle as face, but in logical units: (1,1,54,54) for size 56, moved to
    // (2,2) when pressed.
    const QRectF r(1 + double(shift) / scale, 1 + double(shift) / scale, size - 2, size - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(115));
    p.fillRect(r, g);
    // The rim lies inside the face: its smoothed outer edge blends into the face's colour.
    p.setPen(QPen(QColor(220, 235, 255), size > 30 ? 2 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    // The glyph is placed in r, so it moves together with the face when the button is pressed.
    glyph(p, n, r);
    p.end();
    const char *suffix = state == State::Normal ? "_A" : state == State::Hover ? "_B" : "_C";
    img.save(scaled(dir, QString::number(n) + QLatin1String(suffix), "bmp", scale), "BMP");
}

// The gradient covers the whole image, so the uninitialised pixels of the new QImage are never
// visible.
QImage screenshotImage(int w, int h, const QColor &tone, const QString &label)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, tone.lighter(150));
    g.setColorAt(1, tone.darker(160));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    // Only an image narrower than 200 pixels (the 128-pixel icon) gets the 11-point font; larger
    // ones get 22.
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), w < 200 ? 11 : 22, QFont::Bold));
    p.drawText(img.rect(), Qt::AlignCenter | Qt::TextWordWrap, label);
    p.end();
    return img;
}

void screenshot(const QString &path, int w, int h, const QColor &tone, const QString &label)
{
    const QImage img = screenshotImage(w, h, tone, label);
    // The file's extension decides the format: .bmp and .ico get their own writers, and every
    // other path is saved as JPEG at quality 85.
    if (path.endsWith(QLatin1String(".bmp")))
        img.save(path, "BMP");
    else if (path.endsWith(QLatin1String(".ico")))
        img.convertToFormat(QImage::Format_ARGB32).save(path, "ICO");
    else
        img.save(path, "JPEG", 85);
}

// Little-endian bytes of a metafile.
struct Bytes
{
    QByteArray data;
    // Only the low byte of v is appended, so u16(0x1234) appends 0x34 and then 0x12.
    Bytes &u8(int v) { return data.append(char(v & 0xFF)), *this; }
    Bytes &u16(int v) { return u8(v), u8(v >> 8); }
    // This takes qint64, so 32-bit values above the int range can be passed and split into a low
    // and a high 16-bit half.
    Bytes &u32(qint64 v) { return u16(int(v & 0xFFFF)), u16(int((v >> 16) & 0xFFFF)); }
    Bytes &raw(const QByteArray &b) { return data.append(b), *this; }
};

// Red goes in the low byte, green in the next and blue in bits 16 to 23, and alpha is dropped; for
// example (255, 210, 90) gives 0x5AD2FF.
int colorRef(const QColor &c)
{
    return c.red() | c.green() << 8 | c.blue() << 16;
}

// A placeable Windows metafile: records of 16-bit words, 15 units to a pixel (1440 an inch).
class Wmf
{
public:
    // The constructor writes three records first, so every shape recorded later follows them. The
    // extent gives height before width, in units of 15 per pixel.
    explicit Wmf(int width, int height)
        : m_width(width), m_height(height)
    {
        record(0x020B, {0, 0});                          // window origin
        record(0x020C, {height * 15, width * 15});       // window extent
        record(0x0102, {1});                             // transparent text background
    }
    // Each int is written as 16 bits, so a negative value keeps only its low 16 bits in two's
    // complement.
    void record(int function, std::initializer_list<int> words)
    {
        Bytes b;
        for (int w : words)
            b.u16(w);
        record(function, b.data);
    }
    void record(int function, const QByteArray &params)
    {
        const int words = 3 + int(params.size() + 1) / 2;
        m_records.u32(words).u16(function).raw(params);
        if (params.size() % 2)
            m_records.u8(0);
        // The largest record size goes into the header; it starts at 3, the size of a record with
        // no parameters.
        m_maxRecord = std::max(m_maxRecord, words);
    }
    // Pen and brush for the shapes after it; each object gets the next slot.
    void colours(const QColor &pen, int penWidth, const QColor &brush)
    {
        const int p = colorRef(pen), b = colorRef(brush);
        // When a colour's alpha is zero, the style word is 5 for the pen or 1 for the brush
        // instead of 0. The 32-bit colour is split into a low word and a high word.
        record(0x02FA, {pen.alpha() ? 0 : 5, penWidth * 15, 0, p & 0xFFFF, p >> 16});
        // Objects are numbered from 0 in the order they are made and are never freed, so m_objects
        // ends up being the header's object count.
        record(0x012D, {m_objects++});
        record(0x02FC, {brush.alpha() ? 0 : 1, b & 0xFFFF, b >> 16, 0});
        record(0x012D, {m_objects++});
    }
    // The edges are written in reverse order (bottom, right, top, left), each times 15.
    void rectangle(int l, int t, int r, int b) { record(0x041B, {b * 15, r * 15, t * 15, l * 15}); }
    void ellipse(int l, int t, int r, int b) { record(0x0418, {b * 15, r * 15, t * 15, l * 15}); }
    void polygon(std::initializer_list<QPoint> points)
    {
        Bytes b;
        b.u16(int(points.size()));
        for (const QPoint &pt : points)
            b.u16(pt.x() * 15).u16(pt.y() * 15);
        record(0x0324, b.data);
    }
    // Text in Windows-1250 bytes, in bold Arial of that pixel height.
    void text(int x, int y, int height, const QColor &colour, const QByteArray &cp1250)
    {
        Bytes font;
        // A negative height is passed; weight 700 is the bold that the comment above the method
        // describes.
        font.u16(-height * 15).u16(0).u16(0).u16(0).u16(700).u8(0).u8(0).u8(0).u8(238);
        // The size 6 keeps the terminating zero of "Arial" in the face name.
        font.u8(0).u8(0).u8(0).u8(0).raw(QByteArray("Arial", 6));
        record(0x02FB, font.data);
        record(0x012D, {m_objects++});
        const int c = colorRef(colour);
        record(0x0209, {c & 0xFFFF, c >> 16});
        Bytes out;
        // The text bytes are padded to an even length, and y is written before x after them.
        out.u16(int(cp1250.size())).raw(cp1250);
        if (cp1250.size() % 2)
            out.u8(0);
        out.u16(y * 15).u16(x * 15);
        record(0x0521, out.data);
    }
    QByteArray file()
    {
        // The record with function 0 and no parameters closes the list, so file() is meant to be
        // called once, after all drawing.
        record(0x0000, QByteArray());
        Bytes head;
        // The bounding box is in units of 15 per pixel, with 1440 units to an inch.
        head.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(m_width * 15).u16(m_height * 15).u16(1440).u32(0);
        quint16 sum = 0;
        // The checksum is the XOR of the header's first ten 16-bit words, the 20 bytes written so
        // far.
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(uchar(head.data[2 * i]) | uchar(head.data[2 * i + 1]) << 8);
        head.u16(sum);
        // The file size in words is the 9-word header plus the record bytes halved. That division
        // is exact, because every record is padded to an even length.
        head.u16(1).u16(9).u16(0x0300).u32(9 + m_records.data.size() / 2).u16(m_objects).u32(m_maxRecord).u16(0);
        return head.data + m_records.data;
    }

private:
    int m_width;
    int m_height;
    Bytes m_records;
    int m_maxRecord = 3;
    int m_objects = 0;
};

// An enhanced metafile: records of 32-bit fields, in pixels.
class Emf
{
public:
    explicit Emf(int width, int height)
        : m_width(width), m_height(height)
    {
        // Unlike the WMF, no origin or extent records are needed here: shapes are given in pixels
        // directly.
        record(18, {1}); // transparent text background
    }
    // Each field is written as 32 bits, so negative values come out as two's complement.
    void record(int type, std::initializer_list<qint64> fields)
    {
        Bytes b;
        for (qint64 f : fields)
            b.u32(f);
        record(type, b.data);
    }
    void record(int type, const QByteArray &params)
    {
        // Every record stores its type and its whole size in bytes, including these 8 header
        // bytes. m_count goes into the header.
        m_records.u32(type).u32(8 + params.size()).raw(params);
        ++m_count;
    }
    // Pen and brush for the shapes after it; each object gets the next handle.
    void colours(const QColor &pen, int penWidth, const QColor &brush)
    {
        // Handles are pre-incremented, so the first object is 1; the header later reports
        // m_handles + 1.
        record(38, {++m_handles, pen.alpha() ? 0 : 5, penWidth, 0, colorRef(pen)});
        record(37, {m_handles});
        record(39, {++m_handles, brush.alpha() ? 0 : 1, colorRef(brush), 0});
        record(37, {m_handles});
    }
    void rectangle(int l, int t, int r, int b) { record(43, {l, t, r, b}); }
    void ellipse(int l, int t, int r, int b) { record(42, {l, t, r, b}); }
    void roundRect(int l, int t, int r, int b, int corner) { record(44, {l, t, r, b, corner, corner}); }
    void polygon(std::initializer_list<QPoint> points)
    {
        // The bounds start inverted, at (width, height, 0, 0), and the loop narrows them to the
        // points' extremes. The points themselves are written as 16-bit pairs.
        int l = m_width, t = m_height, r = 0, b = 0;
        for (const QPoint &pt : points)
            l = std::min(l, pt.x()), t = std::min(t, pt.y()), r = std::max(r, pt.x()), b = std::max(b, pt.y());
        Bytes rec;
        rec.u32(l).u32(t).u32(r).u32(b).u32(qint64(points.size()));
        for (const QPoint &pt : points)
            rec.u16(pt.x()).u16(pt.y());
        record(86, rec.data);
    }
    // Text in bold Arial of that pixel height.
    void text(int x, int y, int height, const QColor &colour, const QString &text)
    {
        Bytes font;
        font.u32(++m_handles).u32(-height).u32(0).u32(0).u32(0).u32(700).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(4).u8(0);
        // The face name field is 64 bytes, 32 UTF-16 units with zero padding; the five characters
        // of "Arial" are copied in.
        QByteArray face(64, '\0');
        const QString name = QStringLiteral("Arial");
        std::memcpy(face.data(), name.utf16(), size_t(name.size()) * 2);
        record(82, font.raw(face).data);
        record(37, {m_handles});
        record(24, {colorRef(colour)});
        const int chars = int(text.size());
        Bytes out;
        // The bounds are an estimate: each character is counted as height wide.
        out.u32(x).u32(y).u32(x + chars * height).u32(y + height); // bounds
        out.u32(1).u32(0x3F800000).u32(0x3F800000);               // graphics mode, scales
        out.u32(x).u32(y).u32(chars);                                // reference, characters
        // This is the string's offset from the start of the record: the 8-byte record header plus
        // every field written before the string, 76 bytes.
        const int offString = 8 + 16 + 12 + 12 + 4 + 4 + 16 + 4;
        // The UTF-16 bytes are rounded up to a multiple of 4. "Vornelle 3" has 10 characters, so
        // 20 bytes; the spacing table then starts at 76 + 20 = 96.
        const int stringBytes = (chars * 2 + 3) / 4 * 4;
        out.u32(offString).u32(0).u32(0).u32(0).u32(0).u32(0).u32(offString + stringBytes);
        QByteArray utf16(stringBytes, '\0');
        std::memcpy(utf16.data(), text.utf16(), size_t(chars) * 2);
        out.raw(utf16);
        for (int i = 0; i < chars; ++i)
            out.u32(height * 6 / 10);
        record(84, out.data);
    }
    QByteArray file()
    {
        record(14, {0, 16, 20}); // end
        Bytes head;
        // The header's 88 bytes plus all records, including the end record just added.
        const qint64 bytes = 88 + m_records.data.size();
        head.u32(1).u32(88);
        // The bounds are inclusive, hence width - 1.
        head.u32(0).u32(0).u32(m_width - 1).u32(m_height - 1);                         // bounds in pixels
        // The frame is at 96 pixels an inch in hundredths of a millimetre; 400 pixels give 1016000
        // / 96 = 10583.
        head.u32(0).u32(0).u32(m_width * 2540 / 96).u32(m_height * 2540 / 96);         // frame in 0.01 mm
        head.u32(0x464D4520).u32(0x10000).u32(bytes).u32(m_count + 1).u16(m_handles + 1).u16(0);
        head.u32(0).u32(0).u32(0);
        // The reference device is 1024 by 768 pixels, and its size is worked out at 96 per inch in
        // millimetres: 270 by 203.
        head.u32(1024).u32(768).u32(1024 * 254 / 960).u32(768 * 254 / 960);            // device: 96 per inch
        return head.data + m_records.data;
    }

private:
    int m_width;
    int m_height;
    Bytes m_records;
    int m_count = 0;
    int m_handles = 0;
};

// If the file cannot be opened, nothing is written and nothing is reported.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The licence's screenshot: a sheet of paper with lines and a seal, as a Windows metafile.
QByteArray licenceWmf()
{
    // The shapes are drawn in order, so each one covers those before it; the first rectangle fills
    // the whole 360 by 260 picture.
    Wmf wmf(360, 260);
    wmf.colours(QColor(40, 50, 70), 1, QColor(70, 90, 130));
    wmf.rectangle(0, 0, 360, 260);
    wmf.colours(QColor(150, 150, 140), 1, QColor(250, 248, 238));
    wmf.polygon({{60, 20}, {270, 20}, {300, 50}, {300, 240}, {60, 240}});
    wmf.colours(QColor(150, 150, 140), 1, QColor(225, 222, 205));
    wmf.polygon({{270, 20}, {300, 50}, {270, 50}});
    wmf.colours(QColor(180, 185, 195), 1, QColor(180, 185, 195));
    // This draws six ruled lines at y 90 to 190; the last one ends at x 200 instead of 280.
    for (int y = 90; y <= 190; y += 20)
        wmf.rectangle(80, y, y == 190 ? 200 : 280, y + 4);
    wmf.colours(QColor(150, 20, 30), 2, QColor(200, 40, 50));
    wmf.ellipse(228, 182, 282, 236);
    // The text is plain ASCII, whose bytes are the same in Windows-1250.
    wmf.text(80, 40, 26, QColor(30, 40, 70), QByteArray("Licencja"));
    return wmf.file();
}

// The about item's screenshot: the disc with its label, as an enhanced metafile.
QByteArray discEmf()
{
    // The nested ellipses form the disc, its label area and its hole, and a gold rounded strip
    // underneath holds the title.
    Emf emf(400, 280);
    emf.colours(QColor(20, 30, 50), 1, QColor(24, 40, 72));
    emf.rectangle(0, 0, 400, 280);
    emf.colours(QColor(160, 170, 190), 2, QColor(205, 212, 226));
    emf.ellipse(80, 20, 320, 260);
    emf.colours(QColor(120, 150, 200), 1, QColor(150, 190, 240));
    emf.ellipse(110, 50, 290, 230);
    emf.colours(QColor(160, 170, 190), 2, QColor(24, 40, 72));
    emf.ellipse(178, 118, 222, 162);
    emf.colours(QColor(255, 210, 90), 1, QColor(255, 210, 90));
    emf.roundRect(130, 178, 270, 206, 10);
    emf.text(146, 181, 20, QColor(30, 40, 70), QStringLiteral("Vornelle 3"));
    return emf.file();
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication has to exist before text can be painted with QFont.
    QGuiApplication app(argc, argv);
    // The disc folder is the first argument, or the current folder if none is given.
    const QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString skin = disc + QStringLiteral("/Dane/Skin");
    QDir().mkpath(skin);
    // Each picture is written at both scales, so each file has its @2x partner.
    for (int scale : {1, 2}) {
        background(skin, scale);
        for (int n = 0; n < 9; ++n) {
            // Buttons 7 and 8, minimise and close, are 28 units across, and the others are 56.
            const int size = n >= 7 ? 28 : 56;
            // This gives 26 button pictures per scale: nine buttons with three states each, less
            // the skipped one.
            for (State s : {State::Normal, State::Hover, State::Click}) {
                if (n == 7 && s == State::Hover)
                    continue; // the minimise button has no hover picture
                button(skin, n, size, s, scale);
            }
        }
    }
    const QString shots = disc + QStringLiteral("/Zrzuty");
    QDir().mkpath(shots);
    screenshot(shots + QStringLiteral("/powitanie.jpg"), 480, 320, QColor(40, 120, 80), QStringLiteral("Powitanie"));
    // Each screenshot's extension picks its format in screenshot(); this one is a BMP and the next
    // an ICO.
    screenshot(shots + QStringLiteral("/zolw.bmp"), 320, 240, QColor(120, 90, 30), QStringLiteral("Żółw liczący"));
    screenshot(shots + QStringLiteral("/zegar.ico"), 128, 128, QColor(90, 60, 140), QStringLiteral("Zegar ścienny"));
    screenshot(shots + QStringLiteral("/instrukcja.jpg"), 560, 380, QColor(70, 70, 130), QStringLiteral("Instrukcja"));
    screenshot(shots + QStringLiteral("/galeria.jpg"), 600, 400, QColor(130, 50, 90), QStringLiteral("Galeria tapet"));
    write(shots + QStringLiteral("/licencja.wmf"), licenceWmf());
    write(shots + QStringLiteral("/plyta.emf"), discEmf());
    const QString gallery = disc + QStringLiteral("/Galeria/Tapety");
    QDir().mkpath(gallery);
    // The wallpaper file names contain non-ASCII letters, so QFile encodes them for the file
    // system.
    screenshot(gallery + QStringLiteral("/Zachód słońca.jpg"), 800, 500, QColor(200, 90, 40), QStringLiteral("Zachód słońca"));
    screenshot(gallery + QStringLiteral("/Las.jpg"), 800, 500, QColor(40, 120, 60), QStringLiteral("Las"));
    screenshot(gallery + QStringLiteral("/Morze.jpg"), 800, 500, QColor(30, 80, 160), QStringLiteral("Morze"));
    return 0;
}
