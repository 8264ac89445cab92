// Writes a JPEG of a one-pixel checkerboard, black and white, the finest outline a mask can
// give: checker_jpeg <width> <height> <file>.

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: checker_jpeg <width> <height> <file>\n");
        return 2;
    }
    const int width = QByteArray(argv[1]).toInt();
    const int height = QByteArray(argv[2]).toInt();
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = (x + y) % 2 ? 255 : 0;
    }
    // At the best quality the pattern survives the compression: every pixel stays on its side
    // of the mask's threshold.
    return image.save(QString::fromLocal8Bit(argv[3]), "JPEG", 100) ? 0 : 1;
}
