#include "app/Unit1.h"

#include "forms/U_Info.h"
#include "forms/Unit2.h"
#include "platform/Application.h"
#include "platform/Paths.h"

#include <cstdio>
#include <memory>

void ShowScreenshot(const QString &path)
{
    ShowScreenshotIn(Form2, path);
}

void ShowAbout()
{
    if (F_Info)
        F_Info->exec();
}

// TForm1::Kopiuj, the copy command, lives in Kopiuj.cpp.

int VornelleMain(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Vornelle 3"));

    auto form1 = std::make_unique<TForm1>(DiscRootDir());
    if (form1->Abandoned()) {
        // Nothing is shown for a folder that is not a disc; a terminal still learns why.
        std::fprintf(stderr, "vornelle: no Dane/Menu.vnlm or Dane/Skin.vnls beside the program\n");
        return 0;
    }
    // The other windows belong to the application, not to the main window: they are
    // released after it, in the reverse order of creation.
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    auto info = std::make_unique<TF_Info>();
    F_Info = info.get();
    if (app.Terminated())
        return 0;
    form1->show();
    return app.exec();
}
