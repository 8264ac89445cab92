#pragma once

#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "core/Paths.h"

#include <QString>

#include <cstdint>

class QWidget;
class TBackgroundMusic;

// The windows that the commands open: the copy of an item's folder, the screenshot viewer and
// the about window. The main window opens its own unless it is given others (tests).
class TCommandWindows
{
public:
    virtual ~TCommandWindows() = default;
    virtual void Copy(const TContentPath &folder) = 0;
    virtual void Screenshot(const TContentPath &path) = 0;
    virtual void About() = 0;
};

// The command dispatcher: what a button, the popup, a double click or a key asks for, carried
// out on the disc, the menu record chosen, the window and its music.
class TCommands final
{
public:
    // rootDir: the disc's root (ending with '/'); buttonRecs: the skin's buttons (a link's
    // target); window: what the close command closes; music: what the music command switches.
    // All of them outlive this.
    TCommands(const QString &rootDir, const TEBatonArray &buttonRecs, QWidget &window, TBackgroundMusic &music);
    TCommands(const TCommands &) = delete;
    TCommands &operator=(const TCommands &) = delete;

    // Who opens the commands' windows from now on; they must outlive this or be replaced first.
    void SetCommandWindows(TCommandWindows &windows) { m_windows = &windows; }

    // Carries out the command `code`. selected: the menu record the tree has selected, null
    // when none; index: the button's (a link's target). Throws what opening or the music
    // throws.
    void Funkcja(uint8_t code, int32_t index, const TMenuRec *selected);

private:
    QString m_rootDir;
    const TEBatonArray &m_buttonRecs;
    QWidget &m_window;
    TBackgroundMusic &m_music;
    TCommandWindows *m_windows = nullptr;
};

// Whether a command opens something of the disc or the desktop (a program, a document, a
// window of its own), as against closing, minimising, the about window and the music.
bool OpensSomething(uint8_t code);

// What a command is called where the user hears or reads it (a button's accessible name).
QString CommandName(uint8_t code);

// Opens a path through the shell, with its folder as the parameters: a link or a local path
// as it is, a path of the disc as the content writes it.
void RunFile(const QString &path);
void RunFile(const TContentPath &path);
