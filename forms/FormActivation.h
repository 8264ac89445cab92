#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QWidget;

// Calls a window's activation handler each time the window becomes the program's active
// window. A showing always counts as an activation, also where the window system activates
// nothing (offscreen, some window managers); the activation that the window system reports
// late for that same showing is then not counted a second time.
class TFormActivation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormActivation)

public:
    TFormActivation(QWidget *form, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();

    QWidget *m_form;
    std::function<void()> m_handler;
    bool m_pending = false;
    bool m_firing = false;
    // Set when a showing was handled without the window system's activation.
    QElapsedTimer m_sinceShowFade;
};
