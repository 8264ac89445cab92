#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Windows-1250, the code page of the content files, one byte at a time: the tool must know
// exactly which bytes stand for which letters, and which bytes stand for none, so that a text
// goes to the readable sources and back unchanged.

// The character a byte stands for, or a null QChar for the five bytes the code page leaves
// undefined.
QChar AnsiChar(uint8_t byte);
// The byte of a character, or -1 when the code page has none for it.
int AnsiByte(char32_t ch);

// Encodes text; false at the first character the code page cannot hold, whose index (in
// UTF-16 units of text) is given in badIndex.
bool EncodeAnsi(const QString &text, QByteArray &out, qsizetype &badIndex);
