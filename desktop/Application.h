#pragma once

#include "desktop/Services.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTranslator>

#include <set>

class Exception;
class QFont;

// The fonts a packed disc brings (the families the skin's font names map to) are the
// application's own, so that no font needs to be installed or configured on the machine. A
// face is registered when a control is first given a font it draws with, so that a start
// reads only the files the window's fonts resolve to, not every face of every family.
class TDiscFonts
{
public:
    void Open(const QString &folder);
    void Use(const QFont &font);
    // Whether the folder holds any font.
    bool Any() const { return !m_files.isEmpty(); }

private:
    QDir m_folder;
    QStringList m_files;
    std::set<QString> m_registered;
};

// The program's title: the application's, the main window's and every box's caption.
const QString &ProgramTitle();

// The application object: title, the request to end, message boxes and the default error
// handler, which catches what an event handler lets escape and shows it in the error box.
class TApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplication)

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title);

    // Records the request to end; from then on no message box is shown.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Forgets a request to end, so that one process can start several windows (tests).
    void ClearTerminate() { m_terminated = false; }

    // A modal message box; a carriage return in the text is a line break.
    int MessageBox(const QString &text, const QString &caption, unsigned flags);
    // A modal question with buttons named by the caller, in that order; returns the index of
    // the button pressed, escapeButton for Esc and the close box. The icon is one of the
    // MB_ICON... flags.
    int Choose(const QString &text, const QString &caption, unsigned icon, const QStringList &buttons,
               int defaultButton, int escapeButton);
    // The error box: caption = title, stop icon, the message and a period where it lacks one.
    void ShowException(const Exception &e);
    // Shows whatever exception is being handled (call from a catch block).
    void HandleException();
    // The error box's text for a message in the content's code page.
    static QString ErrorText(const QByteArray &message);
    // The same for an error, whose quoted local text (a file name) is decoded as such.
    static QString ErrorText(const Exception &e);

    // Minimises every window of the program.
    void Minimize();

    // What the program asks of the desktop: the real services unless others stand in.
    TServices &Services() const { return *m_services; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QString m_title;
    bool m_terminated = false;
    TServices m_ownServices;
    TServices *m_services = &m_ownServices;

    friend class TServicesScope;
    QTranslator m_translator;
    TDiscFonts m_fonts;
};

// The one application object.
TApplication &Application();

// Puts other services in the application's place for as long as it lives, and the ones before
// it back when it ends, also when a test stops half-way.
class TServicesScope final
{
    Q_DISABLE_COPY_MOVE(TServicesScope)

public:
    explicit TServicesScope(TServices &services);
    ~TServicesScope();

    // The services in place before this scope.
    TServices &Previous() const { return *m_previous; }

private:
    TServices *m_previous;
};
