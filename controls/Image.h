#pragma once

#include "pictures/Picture.h"

#include <QWidget>

class QPainter;

// Draws a picture at its logical size from the painter's origin, sharp or smoothly scaled for
// the device's pixel ratio (see TImage::paintEvent).
void DrawPicture(QPainter &painter, const TPicture &picture, bool transparent);

// A picture control: paints its displayed picture at natural size from its top-left corner.
// The displayed picture is prepared when it is set; painting only draws it. Screen readers see
// a graphic, or a push button they can press (IsButton); a decoration they pass over.
class TImage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImage)

public:
    explicit TImage(QWidget *parent = nullptr);

    const TPicture &Picture() const { return m_picture; }
    // Shows a copy of the picture (an empty picture empties the display).
    void SetPicture(const TPicture &picture);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    // On: the control takes its picture's size, now and whenever a picture is set.
    void SetAutoSize(bool on);
    // A picture only for the look (a window's background): screen readers pass over it.
    bool Decoration() const { return m_decoration; }
    void SetDecoration(bool on) { m_decoration = on; }
    // Whether it is a button to screen readers, which may press it; a picture is none.
    virtual bool IsButton() const { return false; }
    virtual void Press(Qt::KeyboardModifiers modifiers = Qt::NoModifier) { Q_UNUSED(modifiers); }
    // Kept as the object's "Tag" property, where the window's other controls keep theirs.
    int Tag() const { return property("Tag").toInt(); }
    void SetTag(int tag) { setProperty("Tag", tag); }

    // The release of a right or middle button pressed elsewhere, over this control (the
    // window's pointer router delivers it; x, y in this control's coordinates).
    void ReleaseHere(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) { MouseUp(button, shift, x, y); }

signals:
    void OnMouseDown(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnClick(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Overridable steps around the events, as the picture button needs them.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

private:
    void adjustToPicture();

    TPicture m_picture;
    bool m_transparent = false;
    bool m_autoSize = false;
    bool m_decoration = false;
};
