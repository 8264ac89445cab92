#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

// A colour number as skins store them: red + 256 green + 65536 blue, or a negative number
// naming a system colour, which takes the nearest colour of the desktop's palette.
QColor ColorFromTColor(int32_t color);

// A skin's font name (Windows-1250), as the family that keeps its metrics (FontFamilyFor)
// with the name itself after it.
void SetFontName(QFont &font, const QByteArray &ansiName);
// Font sizes in points; a negative height in pixels, as forms store them.
void SetFontSize(QFont &font, int32_t points);
void SetFontHeight(QFont &font, int32_t pixels);

// A font's style as a skin's style bits: 1 bold, 2 italic, 4 underline, 8 struck out.
uint8_t FontStyleBits(const QFont &font);
void SetFontStyleBits(QFont &font, uint8_t bits);
