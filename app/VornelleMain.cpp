#include "app/VornelleMain.h"

#include "app/LayoutBoxes.h"
#include "app/Measurements.h"
#include "app/Unit1.h"

#include "core/OffThread.h"
#include "core/Paths.h"
#include "core/PlayerSettings.h"
#include "desktop/Application.h"
#include "forms/U_Info.h"
#include "forms/Unit2.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int VornelleMain(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.SetTitle(ProgramTitle());
    const TPlayerSettings settings = TPlayerSettings::FromEnvironment();

    auto form1 = std::make_unique<TForm1>(DiscRootDir(settings.Root));
    // Nothing is shown for a folder that is not a disc, nor for a menu file of another
    // version; a terminal still learns why.
    const auto sayWhy = [&form1] {
        if (!form1->EndReason().isEmpty())
            std::fprintf(stderr, "vornelle: %s\n", form1->EndReason().toLocal8Bit().constData());
    };
    if (form1->Abandoned()) {
        sayWhy();
        return 0;
    }
    // The other windows belong to the application, not to the main window. Locals go in the
    // reverse order of creation, so they are released before it: the about window first,
    // which may by then have the main window as its parent, then the screenshot window.
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    auto info = std::make_unique<TF_Info>();
    F_Info = info.get();
    if (app.Terminated()) {
        sayWhy();
        return 0;
    }
    if (!settings.StartTrace.isEmpty())
        EndWithStartTraceAtFirstFrame(form1.get(), settings.StartTrace);
    std::unique_ptr<TLoopGapLog> gaps;
    if (!settings.LoopGaps.isEmpty())
        gaps = std::make_unique<TLoopGapLog>(settings.LoopGaps);
    // Asked by the author's tool's preview: the window where the author left it last run,
    // and the skin's boxes drawn over it.
    form1->KeepPlaceIn(settings.PlaceFile);
    ShowLayoutBoxes(form1.get(), form1->Skin(), settings);
    form1->show();
    const int code = app.exec();
    // A read that has not come back (a drive that hangs) keeps no thread of it from the end:
    // the program ends here, without unwinding what such a thread may still use.
    if (OffThreadRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
