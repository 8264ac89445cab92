#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

// The shell's "open": a web link goes to the browser, a folder to the file manager, a program
// of the disc is started with the parameters as its one argument (no shell in between), any
// other file goes to the application the desktop associates with it. Failures are silent.
// The program opens through Application().Services().Open(), which comes here.
void ShellOpen(const QString &file, const QString &parameters);
// The same without Qt's opener, on any thread: what it reads of the file and the starting
// of a program may wait for the medium. Returns the URL left for Qt's opener (on the main
// thread) where the machine has no opener of its own; empty when all is done.
QUrl ShellStart(const QString &file, const QString &parameters);

// "http:\\host\page" and similar content links become ordinary URLs; empty when the text is
// not a link.
QString LinkToUrl(const QString &text);

// The environment the program was started with: RememberDesktopEnvironment keeps the
// environment as it is, first thing at start, before the program sets anything of its own (a
// packed disc's font configuration and locales, Qt's settings). Whatever the program starts
// for the user (programs and documents of the disc, the desktop's opener) gets it, so that
// nothing of the disc's own runtime reaches them. Not kept yet: the environment as it is now.
void RememberDesktopEnvironment();
QProcessEnvironment DesktopEnvironment();
