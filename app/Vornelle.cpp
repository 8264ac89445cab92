#include "app/Unit1.h"

#include "platform/Application.h"
#include "platform/Paths.h"

#include <cstdio>
#include <memory>

// The screenshot window, the about window and the folder chooser arrive with their commands;
// until then these commands have nothing to show.
void ShowScreenshot(const QString &) {}
void ShowAbout() {}
void TForm1::Kopiuj(const QString &) {}

int VornelleMain(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Vornelle 3"));

    auto form1 = std::make_unique<TForm1>(ExecutableDir());
    if (form1->Abandoned()) {
        // Nothing is shown for a folder that is not a disc; a terminal still learns why.
        std::fprintf(stderr, "vornelle: no Dane/Menu.vnlm or Dane/Skin.vnls beside the program\n");
        return 0;
    }
    if (app.Terminated())
        return 0;
    form1->show();
    return app.exec();
}
