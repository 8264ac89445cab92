#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Content bytes are Windows-1250; they become Unicode only where they are shown or used as
// file names. A byte the code page leaves undefined shows as '?', and so does a character it
// cannot hold on the way back.
QString FromAnsi(const QByteArray &bytes);
QByteArray ToAnsi(const QString &text);

// The code page one byte at a time, for the tools that must know exactly which bytes stand for
// which letters, and which bytes stand for none, so that a text goes to readable sources and
// back unchanged.
// The character a byte stands for, or a null QChar for the five bytes the code page leaves
// undefined.
QChar AnsiChar(uint8_t byte);
// The byte of a character, or -1 when the code page has none for it.
int AnsiByte(char32_t ch);
// Encodes text; false at the first character the code page cannot hold, whose index (in
// UTF-16 units of text) is given in badIndex.
bool EncodeAnsi(const QString &text, QByteArray &out, qsizetype &badIndex);

class Exception;
// An error's message as text: its content part from Windows-1250, the local text it quotes
// (a file name) as the file system names it.
QString MessageText(const Exception &e);
// Content text for a one-line place on screen (a title, a caption): a runaway text is cut,
// since no row shows more and laying it out would stall the window.
QString FromAnsiLine(const QByteArray &bytes);
