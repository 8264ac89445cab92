/*
 * Converts the skins' stored values into Qt types. A colour number at or above zero is three
 * bytes, red lowest; a negative one selects a role of the desktop palette through its low byte.
 * The font helpers apply a skin's name, size or style bits to a QFont in place and read the style
 * bits back.
 */
#include "skin/Graphics.h"

#include "content/Ansi.h"
#include "content/FontNames.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor systemColor(int index)
{
    const QPalette p = QGuiApplication::palette();
    // Numbers with no case here, such as 25 or anything above 30, fall back to the window colour.
    switch (index) {
    case 0: return p.color(QPalette::Mid);                                 // scroll bar
    case 1: return p.color(QPalette::Dark);                                // desktop
    case 2: case 27: return p.color(QPalette::Active, QPalette::Highlight); // active caption
    case 3: case 28: return p.color(QPalette::Inactive, QPalette::Highlight);
    case 4: case 30: return p.color(QPalette::Window);                     // menu, menu bar
    case 5: return p.color(QPalette::Base);                                // window
    case 6: return p.color(QPalette::Shadow);                              // window frame
    case 7: case 8: return p.color(QPalette::Text);                        // menu text, window text
    case 9: return p.color(QPalette::Active, QPalette::HighlightedText);
    case 10: case 11: return p.color(QPalette::Button);                    // borders
    case 12: return p.color(QPalette::Dark);                               // app workspace
    case 13: case 29: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);                             // button face
    case 16: return p.color(QPalette::Dark);                               // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);           // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 19: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return p.color(QPalette::Light);                              // button highlight
    case 21: return p.color(QPalette::Shadow);
    case 22: return p.color(QPalette::Midlight);
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    case 26: return p.color(QPalette::Link);                               // hot light
    default: return p.color(QPalette::Window);
    }
}

} // namespace

QColor ColorFromTColor(int32_t color)
{
    // Only the low byte selects the colour, so 0x8000000F gives index 15, the button colour.
    if (color < 0)
        return systemColor(color & 0xFF);
    // The top byte is dropped: 0x0080FF gives red 255, green 128 and blue 0.
    const uint32_t rgb = uint32_t(color) & 0xFFFFFF;
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

void SetFontName(QFont &font, const QByteArray &ansiName)
{
    const QString name = FromAnsi(ansiName);
    // The mapped family comes first and the skin's own name follows it as the next choice.
    font.setFamilies({FontFamilyFor(name), name});
}

// A size of -12 becomes qRound(12 * 96 / 72) = 16 pixels. Zero and any value beyond 1000 in either
// direction change nothing.
void SetFontSize(QFont &font, int32_t points)
{
    // A negative size is a character height in pixels at 96 dots per inch; 0 leaves the
    // font as it is; sizes past 1000 points are not text a window can show.
    if (points > 0 && points <= 1000)
        font.setPointSize(points);
    else if (points < 0 && points >= -1000)
        font.setPixelSize(qRound(-points * 96.0 / 72.0));
}

void SetFontHeight(QFont &font, int32_t pixels)
{
    // The sign is dropped, so -14 and 14 both give a 14-pixel font.
    font.setPixelSize(pixels < 0 ? -pixels : pixels);
}

namespace {
enum : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
}

uint8_t FontStyleBits(const QFont &font)
{
    return uint8_t((font.bold() ? kBold : 0) | (font.italic() ? kItalic : 0) | (font.underline() ? kUnderline : 0)
                   | (font.strikeOut() ? kStrikeOut : 0));
}

void SetFontStyleBits(QFont &font, uint8_t bits)
{
    // Every style is set whether its bit is on or off, and bits above 8 are ignored. Bold plus
    // underline is 5, which FontStyleBits also returns for such a font.
    font.setBold(bits & kBold);
    font.setItalic(bits & kItalic);
    font.setUnderline(bits & kUnderline);
    font.setStrikeOut(bits & kStrikeOut);
}
