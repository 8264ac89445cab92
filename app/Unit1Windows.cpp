#include "app/Unit1.h"

#include "app/Guarded.h"

#include "core/OffThread.h"
#include "desktop/Desktop.h"
#include "forms/U_Info.h"
#include "forms/Unit2.h"
#include "pictures/Picture.h"

// The main window's other windows: the screenshot and the about window.

void ShowScreenshot(const TContentPath &path)
{
    if (!Form2)
        return;
    // Read and decoded off the window's thread: a slow or failing disc holds only the pointer.
    BeginBusyPointer();
    ReadOffThread<std::optional<TDecodedPicture>>(
        Form2, [path] { return ReadScreenshot(path); },
        [](TOffThreadOutcome<std::optional<TDecodedPicture>> &outcome) {
            EndBusyPointer();
            Guarded([&] {
                const std::optional<TDecodedPicture> decoded = outcome.Take();
                if (!decoded || !Form2)
                    return;
                Form2->SetScreenshot(*decoded);
                Form2->exec();
            });
        });
}

void ShowAbout()
{
    if (!F_Info)
        return;
    // A window of the main window's: the desktop minimises and restores them together, so
    // the main window is never left disabled behind a minimised about window.
    if (Form1 && F_Info->parentWidget() != Form1)
        F_Info->setParent(Form1, F_Info->windowFlags());
    F_Info->exec();
}
