#include "controls/Image.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {

// What screen readers are told of the picture controls: a picture button is a push button that
// can be pressed, a picture a graphic, and a decoration nothing they need to read.
class TAccessiblePicture final : public QAccessibleWidget
{
public:
    explicit TAccessiblePicture(TImage *image)
        : QAccessibleWidget(image)
    {
    }

    QAccessible::Role role() const override { return picture()->IsButton() ? QAccessible::Button : QAccessible::Graphic; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (picture()->Decoration())
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (picture()->IsButton())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && picture()->IsButton() && widget()->isEnabled())
            picture()->Press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TImage *picture() const { return static_cast<TImage *>(widget()); }
};

QAccessibleInterface *accessiblePicture(const QString &, QObject *object)
{
    TImage *image = qobject_cast<TImage *>(object);
    return image ? new TAccessiblePicture(image) : nullptr;
}

} // namespace

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    static const bool told = (QAccessible::installFactory(accessiblePicture), true);
    Q_UNUSED(told);
    resize(105, 105);
}

void TImage::SetPicture(const TPicture &picture)
{
    m_picture = picture;
    adjustToPicture();
    update();
}

void TImage::SetTransparent(bool on)
{
    if (m_transparent == on)
        return;
    m_transparent = on;
    update();
}

void TImage::SetAutoSize(bool on)
{
    m_autoSize = on;
    adjustToPicture();
}

void TImage::adjustToPicture()
{
    if (m_autoSize && !m_picture.Empty())
        resize(m_picture.Width(), m_picture.Height());
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.Empty())
        return;
    QPainter painter(this);
    DrawPicture(painter, m_picture, m_transparent);
}

namespace {

// How many device pixels a logical pixel covers where the painter draws: the device's pixel
// ratio, or the scale of a painter that draws a widget into a picture of another ratio.
qreal deviceRatio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && qFuzzyCompare(t.m11(), t.m22()) && t.m11() > 0)
        return t.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void DrawPicture(QPainter &painter, const TPicture &picture, bool transparent)
{
    // The pixmap made for the device's pixel ratio, the high-resolution partner from 1.5 on;
    // one of another ratio is scaled smoothly (a transparent bitmap was keyed before, so its
    // edges blend into what lies below, never into the key colour). At its own ratio it is
    // copied pixel for pixel.
    const qreal ratio = deviceRatio(painter);
    const QPixmap &pixmap = transparent ? picture.TransparentPixmap(ratio) : picture.Pixmap(ratio);
    if (!qFuzzyCompare(pixmap.devicePixelRatio(), ratio))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Always the picture's logical size from the control's top-left corner, so that it covers
    // the same place as the control's hit area at any scale.
    painter.drawPixmap(QRectF(0, 0, picture.Width(), picture.Height()), pixmap, QRectF(pixmap.rect()));
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Only a left press holds the pointer; the release of another button away from this
    // control belongs to the control under the pointer (see TPointerRouter).
    if (event->button() != Qt::LeftButton && !rect().contains(p))
        return;
    if (event->button() == Qt::LeftButton && rect().contains(p))
        emit OnClick(this);
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnMouseDown(this, button, shift, x, y);
}

void TImage::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnMouseUp(this, button, shift, x, y);
}
