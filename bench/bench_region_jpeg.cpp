// Outline and background of a full-HD skin: our mask scan against Qt's bitmap-to-region path,
// and our JPEG decoder against Qt's image loader, on the same pictures in the same run.

#include "pictures/Jpeg.h"
#include "skin/BitToFrm.h"
#include "skin/WindowOutline.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QLinearGradient>
#include <QRandomGenerator>
#include <QRegion>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 21;

struct Timings
{
    double ours = 0;
    double theirs = 0;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median times of two calls in milliseconds. The calls take turns, so that a load that comes
// and goes on the machine weighs on both alike.
Timings compare(const std::function<void()> &ours, const std::function<void()> &theirs)
{
    ours(); // warm-up: plugins, caches, the allocator's free lists
    theirs();
    std::vector<double> a, b;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        ours();
        a.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        theirs();
        b.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return {median(a), median(b)};
}

// A window outline as a skin designer draws it: a large ellipse with a tab, holes, a text cut
// out of it, and speckles of noise all over, in pure black (cut away) and white (kept).
QImage complexMask()
{
    QImage mask(kWidth, kHeight, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(60, 40, kWidth - 120, kHeight - 80));
    painter.drawRoundedRect(QRect(kWidth / 2 - 300, 0, 600, 140), 40, 40);
    painter.setBrush(Qt::black);
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPoint(300 + i * 110, kHeight / 2 + (i % 3) * 90 - 90), 30 + i * 2, 24 + i);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(120);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, kHeight / 2 + 150, kWidth, 200), Qt::AlignCenter,
                     QStringLiteral("Vornelle 3"));
    painter.end();

    QRandomGenerator random(7);
    for (int n = 0; n < 40000; ++n) {
        const int x = int(random.bounded(kWidth)), y = int(random.bounded(kHeight));
        mask.setPixel(x, y, random.bounded(2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    return mask;
}

// A designed background: gradients, translucent shapes and text, without grain.
QImage designed()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, QColor(10, 20, 90));
    gradient.setColorAt(0.6, QColor(40, 140, 170));
    gradient.setColorAt(1, QColor(250, 220, 60));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(5);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220, 120));
        painter.drawEllipse(QPoint(int(random.bounded(kWidth)), int(random.bounded(kHeight))),
                            40 + i * 4, 30 + i * 3);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Vornelle 3 demo disc"));
    return image;
}

// A photograph-like background: smooth gradients, shapes, text and fine grain everywhere,
// which makes the entropy decoding, the same in both decoders, the larger part of the work.
QImage photoLike()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(random.bounded(24));
            line[x] = qRgb((x * 255 / kWidth + n) & 0xFF, (y * 255 / kHeight + n) & 0xFF,
                           ((x + y) / 12 + n) & 0xFF);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220, 160));
        painter.drawEllipse(QPoint(int(random.bounded(kWidth)), int(random.bounded(kHeight))),
                            40 + i * 3, 30 + i * 2);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Vornelle 3 demo disc"));
    return image;
}

void benchRegion()
{
    const QImage mask = complexMask();
    // Qt's path keeps the black pixels of a bitmap; hand it the negative so that both build the
    // same outline.
    QImage negative = mask;
    negative.invertPixels();

    QRegion ours, theirs;
    const Timings t = compare([&] { ours = *BitmapToRegion(&mask, 0, kMaskTolerance); },
                              [&] { theirs = QRegion(QBitmap::fromImage(negative)); });
    const double oursMs = t.ours, theirsMs = t.theirs;
    const bool same = (ours ^ theirs).isEmpty();

    std::printf("outline of a %dx%d mask (%zu runs, %d rectangles in the region)\n", kWidth, kHeight,
                ScanOpaqueRuns(mask, 0, kMaskTolerance).size(), int(ours.rectCount()));
    std::printf("  BitmapToRegion                    %8.2f ms\n", oursMs);
    std::printf("  QRegion(QBitmap::fromImage(mask)) %8.2f ms\n", theirsMs);
    std::printf("  ratio (Qt / ours)                 %8.2fx   same region: %s\n", theirsMs / oursMs,
                same ? "yes" : "NO");
}

void benchJpeg(const char *what, const QImage &picture)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return;
    }
    const QString path = dir.filePath(QStringLiteral("TLO.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    if (!writer.write(picture)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }

    QImage ours, theirs;
    const Timings t = compare([&] { ours = DecodeJpegFile(path); }, [&] { theirs = QImage(path); });
    const double oursMs = t.ours, theirsMs = t.theirs;

    std::printf("baseline JPEG %dx%d, %s (%lld bytes)\n", kWidth, kHeight, what,
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("  DecodeJpegFile                    %8.2f ms\n", oursMs);
    std::printf("  QImage(path)                      %8.2f ms\n", theirsMs);
    std::printf("  ratio (Qt / ours)                 %8.2fx   same size and format: %s\n",
                theirsMs / oursMs,
                ours.size() == theirs.size() && ours.format() == theirs.format() ? "yes" : "NO");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("median of %d runs each\n", kRuns);
    benchRegion();
    benchJpeg("designed background", designed());
    benchJpeg("grainy photograph", photoLike());
    return 0;
}
