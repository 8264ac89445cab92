#include "app/Guarded.h"

#include "desktop/Application.h"

void HandOverToApplication() noexcept
{
    try {
        Application().HandleException();
    } catch (...) {
        // A kind the handler has no text for: it ends here too rather than in Qt's frames.
        Application().MessageBox(TApplication::ErrorText("Unknown error"), Application().Title(), MB_ICONERROR);
    }
}
