#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>

class QWidget;

// Message box flags and answers, as the program's messages name them.
enum : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// What the program asks of the desktop: opening a file or a link through the shell, a message
// box, a question with buttons of its own, and a window's alpha value. The application object
// holds the one in use: this one, which does the real thing, unless another has been put in
// its place (TServicesScope), as tests do to see what would be shown or opened.
class TServices
{
    Q_DISABLE_COPY_MOVE(TServices)

public:
    TServices() = default;
    virtual ~TServices() = default;

    // The shell's "open" (ShellOpen).
    virtual void Open(const QString &file, const QString &parameters);
    // A modal message box with the MB_... flags; returns the answer (IDOK, IDYES, IDNO).
    virtual int MessageBox(const QString &text, const QString &caption, unsigned flags);
    // A modal question with buttons named by the caller, in that order; returns the index of
    // the button pressed, escapeButton for Esc and the close box.
    virtual int Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
                       int defaultButton, int escapeButton);
    // Sets a window's opacity in the window system and makes it reach the screen.
    virtual void SetAlpha(QWidget *form, uint8_t value);
    // Whether a fade waits about a frame between its values, so that it can be seen.
    virtual bool PacesFades() const;
};
