#pragma once

class TPackContext;

// What the desktop needs beside the player's libraries: the C library's UTF-8 locale, Qt's
// Polish texts, the fonts with a configuration of their own, the sound font; and what the
// desktop sees of the disc: autorun.sh, the volume's name and icon.
class TDesktopPacker final
{
public:
    explicit TDesktopPacker(TPackContext &pack);

    // The locale, the translations, the fonts, their configuration and the sound font.
    bool AddRuntime();
    bool AddAutorun();
    bool AddVolumeInfo();

private:
    // The C library's UTF-8 locale, and fontconfig's configuration of the disc's fonts alone.
    bool addLocale();
    bool addFontConfiguration();
    bool addFonts();
    bool addSoundFont();
    bool addTranslations();

    TPackContext &m_c;
};
