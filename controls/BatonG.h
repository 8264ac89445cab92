#pragma once

#include "controls/Image.h"

#include <cstdint>

// The picture button: normal, pressed and hover pictures, switched as the pointer enters,
// presses, releases and leaves. Pictures are prepared when loaded; events only switch them.
// Tab reaches it: a focused button shows a dotted mark over its picture, and Space or Enter
// runs the release step (and so its command) as a mouse release would. Screen readers see a
// push button with its accessible name, which they can press; a picture button that is a
// decoration (the window's background) they pass over.
class TBatonG final : public TImage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBatonG)

public:
    explicit TBatonG(QWidget *parent = nullptr);

    // The owned pictures; callers may load files straight into them.
    TPicture *Obraz() { return &m_obraz; }
    TPicture *ObrazClick() { return &m_obrazClick; }
    TPicture *ObrazOver() { return &m_obrazOver; }
    // Copies into the normal picture and shows it.
    void SetObraz(const TPicture &picture);
    // Copy only while the matching flag is on; otherwise ignored.
    void SetObrazClick(const TPicture &picture);
    void SetObrazOver(const TPicture &picture);

    uint16_t WaitTime() const { return m_waitTime; }
    void SetWaitTime(uint16_t ms) { m_waitTime = ms; }
    bool Czy_Click() const { return m_czyClick; }
    void SetCzy_Click(bool on) { m_czyClick = on; }
    bool Czy_Over() const { return m_czyOver; }
    void SetCzy_Over(bool on) { m_czyOver = on; }

    // A whole click without the pointer (Space, Enter, a screen reader's press): the pressed
    // picture, then the release step and the command.
    bool IsButton() const override { return !Decoration(); }
    void Press(Qt::KeyboardModifiers modifiers = Qt::NoModifier) override;

    // The pointer came onto or went off the button where the window system reports no
    // crossing (while another control holds the pointer); each acts once per crossing.
    void PointerEntered();
    void PointerLeft();

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    void showPicture(const TPicture &picture);

    TPicture m_obraz;
    TPicture m_obrazClick;
    TPicture m_obrazOver;
    uint16_t m_waitTime = 100;
    bool m_czyClick = true;
    bool m_czyOver = true;
    // What the button last took for the pointer's place, so that a crossing is acted on once.
    bool m_pointerInside = false;
};
