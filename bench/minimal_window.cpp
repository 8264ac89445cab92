// The baseline of the start-up benchmarks: the least a Qt Widgets program does to show the
// disc's background in a frameless window. It links Qt Widgets only, and finds the picture
// in the disc beside it (Dane/Skin/TLO.jpg), as the player finds its disc; packed like the
// player, it is started from the disc's autorun.sh.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    Background window(disc + QStringLiteral("/Dane/Skin/TLO.jpg"));
    window.show();
    return app.exec();
}
