#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives the picture controls of one window what the window system's implicit grab keeps
// from them while a right or middle button is held: only a left press holds the pointer for
// its control, so the release of another button reaches the picture control under the
// pointer (whichever control was pressed: the background, the title, another button), and
// the buttons' pictures follow the pointer as it crosses them meanwhile. Presses in the
// tree and the pane stay theirs: those controls handle their whole click themselves.
class TPointerRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPointerRouter)

public:
    // Watches the window's mouse events; owned by the window.
    explicit TPointerRouter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
