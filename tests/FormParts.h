#pragma once

#include "app/BackgroundMusic.h"
#include "app/Unit1.h"
#include "app/WindowSkin.h"
#include "audio/MediaPlayer.h"
#include "controls/BatonG.h"
#include "controls/MenuTree.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

// The main window's controls as a test reaches them: found by the names the stored window
// gives them, as the window itself is stored. Its jobs are reached through their interfaces
// (TForm1::Music(), Skin(), MenuRecs()).
template <typename T>
T *NamedPart(const TForm1 &form, const char *name)
{
    T *part = form.findChild<T *>(QLatin1StringView(name));
    if (!part)
        qFatal("the main window has no %s", name);
    return part;
}

inline TBatonG *gTlo(const TForm1 &form) { return NamedPart<TBatonG>(form, "gTlo"); }
inline TImage *Image1(const TForm1 &form) { return NamedPart<TImage>(form, "Image1"); }
inline QLabel *gNazwa(const TForm1 &form) { return NamedPart<QLabel>(form, "gNazwa"); }
inline TMenuTree *gMenu(const TForm1 &form) { return NamedPart<TMenuTree>(form, "gMenu"); }
inline QPlainTextEdit *gOpis(const TForm1 &form) { return NamedPart<QPlainTextEdit>(form, "gOpis"); }
inline QMenu *PopMenu(const TForm1 &form) { return NamedPart<QMenu>(form, "PopMenu"); }
inline QAction *Uruchom(const TForm1 &form) { return NamedPart<QAction>(form, "Uruchom"); }
inline QAction *Kopiuj1(const TForm1 &form) { return NamedPart<QAction>(form, "Kopiuj1"); }
inline QAction *Screenshot1(const TForm1 &form) { return NamedPart<QAction>(form, "Screenshot1"); }
