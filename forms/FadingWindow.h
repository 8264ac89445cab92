#pragma once

#include <QDialog>

#include <cstdint>

// What every dialog of the program does alike: it is invisible until its activation fades it
// in (on each activation, TFormActivation), it fades out however it is closed (a button, the
// close box, Alt+F4), its first showing centres it on the desktop by its frame, and Esc does
// not close it.
class TFadingWindow : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFadingWindow)

public:
    // Closes with a fade, however the close was asked for.
    void done(int result) override;
    // The first showing centres the window on the desktop, frame included.
    void setVisible(bool visible) override;

public slots:
    // Fades the window in; a window that does more on activation does it first.
    virtual void FormActivate();
    // Fades the window out.
    void FormClose();

protected:
    // The window is named as its stored form names it; closeResult is what closing through
    // the close box ends the window with.
    TFadingWindow(QWidget *parent, Qt::WindowFlags flags, const QString &name, uint8_t fadeStep,
                  int closeResult = QDialog::Rejected);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    uint8_t m_fadeStep;
    int m_closeResult;
    bool m_closing = false;
    bool m_placed = false;
};
