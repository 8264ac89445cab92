#pragma once

#include <QByteArray>
#include <QString>

// Content bytes are Windows-1250; they become Unicode only where they are shown or used as
// file names.
QString FromAnsi(const QByteArray &bytes);
QByteArray ToAnsi(const QString &text);

class Exception;
// An error's message as text: its content part from Windows-1250, the local text it quotes
// (a file name) as the file system names it.
QString MessageText(const Exception &e);
// Content text for a one-line place on screen (a title, a caption): a runaway text is cut,
// since no row shows more and laying it out would stall the window.
QString FromAnsiLine(const QByteArray &bytes);
