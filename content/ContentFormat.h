#pragma once

#include <QLatin1StringView>
#include <QString>

#include <cstdint>

// Names, codes and markers of the disc's content, shared by the player and the authoring tool,
// so that both speak of the same files, lines, fields and commands.

// Folder and file names under the disc's root.
inline constexpr char kDataFolder[] = "Dane";
inline constexpr char kMenuFileName[] = "Menu.vnlm";
inline constexpr char kSkinFileName[] = "Skin.vnls";
inline constexpr char kSkinFolder[] = "Skin";
inline constexpr char kBackgroundFileName[] = "TLO.jpg";
inline constexpr char kMaskFileName[] = "TLO_Alpha.jpg";
// Button n's pictures: n in decimal followed by these.
inline constexpr char kButtonNormalSuffix[] = "_A.bmp";
inline constexpr char kButtonHoverSuffix[] = "_B.bmp";
inline constexpr char kButtonClickSuffix[] = "_C.bmp";

// The disc's data folder under its root (which ends with '/'), and the content files in it.
inline QString DataFolderPath(const QString &rootDir) { return rootDir + QLatin1StringView(kDataFolder) + u'/'; }
inline QString MenuFilePath(const QString &dataDir) { return dataDir + QLatin1StringView(kMenuFileName); }
inline QString SkinFilePath(const QString &dataDir) { return dataDir + QLatin1StringView(kSkinFileName); }

// The menu file's first line, byte for byte.
inline constexpr char kMenuVersion[] = "3.0";

// Line markers of the menu file.
inline constexpr int kMenuTitleMarker = 0x01;
inline constexpr int kMenuItemMarker = 0x02;
inline constexpr int kMenuEndMarker = 0x03;
inline constexpr int kMenuMusicMarker = 0x06;
// Line markers of the skin file (its first four lines' markers are not tested).
inline constexpr int kSkinLineMarker = 0x01;
inline constexpr int kSkinButtonMarker = 0x02;
inline constexpr int kSkinFontsMarker = 0x03;

// The fields of each kind of line, in file order, by the names the tools give them.
inline constexpr const char *kMenuItemFields[] = {"level", "caption", "target", "screenshot", "description"};
inline constexpr const char *kSkinWindowFields[] = {"corner", "height", "width"};
inline constexpr const char *kSkinBoxFields[] = {"top", "left", "height", "width"};
inline constexpr const char *kSkinButtonFields[] = {"name",      "top",     "left",  "height", "width",
                                                    "transparent", "command", "hover", "click",  "target"};
inline constexpr const char *kSkinFontFields[] = {
    "title-font",       "title-size",       "title-colour",       "title-style",
    "tree-font",        "tree-size",        "tree-colour",        "tree-style",
    "description-font", "description-size", "description-colour", "description-style",
    "tree-background",  "description-background"};
// The three boxes of skin lines 2 to 4, in that order.
inline constexpr const char *kSkinBoxNames[] = {"tree-box", "description-box", "title-box"};

// Command codes of buttons and menu commands; a target holding kLinkPrefix is a web link.
enum : uint8_t {
    cmdNone = 0,
    cmdRun = 1,
    cmdScreenshot = 2,
    cmdCopy = 3,
    cmdOpenRoot = 4,
    cmdLink = 5,
    cmdClose = 6,
    cmdAbout = 7,
    cmdMinimize = 8,
    cmdMusic = 9,
};
inline constexpr int kLastCommand = cmdMusic;
inline constexpr char kLinkPrefix[] = "http:\\\\";
