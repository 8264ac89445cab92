#pragma once

#include <QString>

#include <functional>

// The shell's "open": a web link goes to the browser, a folder to the file manager, a program
// of the disc is started with the parameters as its one argument (no shell in between), any
// other file goes to the application the desktop associates with it. Failures are silent.
void ShellOpen(const QString &file, const QString &parameters);

// Tests record what would be opened.
using TShellHook = std::function<void(const QString &file, const QString &parameters)>;
void SetShellHook(TShellHook hook);

// "http:\\host\page" and similar content links become ordinary URLs; empty when the text is
// not a link.
QString LinkToUrl(const QString &text);
