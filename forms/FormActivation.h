#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

// Calls a window's activation handler each time the window counts as activated; the rule
// says when that is. A handler is never called inside its own run.
class TFormActivation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormActivation)

public:
    enum class TRule {
        // Dialogs: each time the window becomes the program's active window. A showing always
        // counts, also where the window system activates nothing (offscreen, some window
        // managers); the activation that the window system reports late for that same
        // showing is then not counted a second time.
        Activation,
        // The main window: its first showing, once the window is on the screen (waiting a
        // bounded time for it); then focus that comes back to it from another window of the
        // program (a dialog, a message box), or that a dialog closing straight into the next
        // one hands over while the window waits under them. Focus that leaves the program,
        // popups, and anything after the window was asked to close count for nothing.
        ProgramFocus,
    };

    TFormActivation(QWidget *form, std::function<void()> handler, TRule rule = TRule::Activation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dialogEvent(QEvent *event);
    void mainEvent(QEvent *event);
    void firstShowing();
    void focusWindowChanged(QWindow *now);
    void fire();

    QWidget *m_form;
    std::function<void()> m_handler;
    TRule m_rule;
    // A showing waits for its activation.
    bool m_pending = false;
    bool m_firing = false;
    // Activation: set when a showing was handled without the window system's activation.
    QElapsedTimer m_sinceShowFade;
    // ProgramFocus: since the showing, and the window that had the focus last.
    QElapsedTimer m_exposeWait;
    QPointer<QWindow> m_lastFocus;
    bool m_closing = false;
};
