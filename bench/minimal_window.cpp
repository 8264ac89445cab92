// The baseline of the start-up benchmarks: the least a Qt Widgets program does to show the
// disc's background in a frameless window. It links Qt Widgets only, and finds the picture
// in the disc beside it (Dane/Skin/TLO.jpg), as the player finds its disc; packed like the
// player, it is started from the disc's autorun.sh.
//
//   minimal_window [DISC] [--first-frame]
//
// --first-frame: once the first frame has been painted, prints "painted NS KIB" (the
// monotonic clock, the peak resident memory) and ends (bench_startup).
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class Background final : public QWidget
{
public:
    explicit Background(const QString &path)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
        , m_picture(path)
    {
        setWindowTitle(QStringLiteral("minimal window"));
        resize(m_picture.isNull() ? QSize(640, 480) : m_picture.size());
    }

    bool reportFirstFrame = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawPixmap(0, 0, m_picture);
        if (reportFirstFrame && !m_painted) {
            m_painted = true;
            // Once this paint has reached the screen.
            QMetaObject::invokeMethod(this, [] { report(); }, Qt::QueuedConnection);
        }
    }

private:
    static void report()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        long kib = -1;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    kib = line.mid(6).trimmed().split(' ').first().toLong();
            }
        }
        std::printf("painted %lld %ld\n", ts.tv_sec * 1000000000LL + ts.tv_nsec, kib);
        std::fflush(stdout);
        std::_Exit(0);
    }

    QPixmap m_picture;
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString disc = QCoreApplication::applicationDirPath();
    bool firstFrame = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-frame") == 0)
            firstFrame = true;
        else
            disc = QString::fromLocal8Bit(argv[i]);
    }
    Background window(disc + QStringLiteral("/Dane/Skin/TLO.jpg"));
    window.reportFirstFrame = firstFrame;
    window.show();
    return app.exec();
}
