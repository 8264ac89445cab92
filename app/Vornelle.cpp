#include "app/Unit1.h"

#include "app/Guarded.h"
#include "app/LayoutBoxes.h"
#include "app/WindowPlace.h"
#include "app/WindowSkin.h"

#include "forms/U_Info.h"
#include "forms/Unit2.h"
#include "desktop/Application.h"
#include "desktop/Desktop.h"
#include "core/OffThread.h"
#include "pictures/Picture.h"
#include "core/Paths.h"
#include "system/MappedPages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
constexpr qint64 kHeartbeatMs = 5;
} // namespace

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

// TForm1::Kopiuj, the copy command, lives in Kopiuj.cpp.

int VornelleMain(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.SetTitle(ProgramTitle());

    auto form1 = std::make_unique<TForm1>(DiscRootDir());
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
    // The author's tool notes what a start reads before the first frame, to lay the disc out
    // in that order: it asks the player to write the file pages it has mapped by then into
    // a file, and to end there.
    const QString trace = qEnvironmentVariable("VORNELLE_START_TRACE");
    if (!trace.isEmpty()) {
        QObject::connect(form1.get(), &TForm1::FirstFrameShown, [trace] {
            QFile out(trace);
            const bool written = out.open(QIODevice::WriteOnly) && out.write(MappedFilePages()) >= 0 && out.flush();
            std::_Exit(written ? 0 : 1);
        });
    }
    // For measurements of the window's responsiveness: every pause of its event loop of
    // 10 ms or more, appended to the file as "<end of the pause, ms since the epoch> <pause
    // in ms>".
    const QString gaps = qEnvironmentVariable("VORNELLE_LOOP_GAPS");
    QTimer heartbeat;
    QElapsedTimer sinceStart;
    qint64 lastBeat = 0;
    std::unique_ptr<QFile> gapLog;
    if (!gaps.isEmpty()) {
        gapLog = std::make_unique<QFile>(gaps);
        if (gapLog->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            heartbeat.setTimerType(Qt::PreciseTimer);
            heartbeat.setInterval(kHeartbeatMs);
            QObject::connect(&heartbeat, &QTimer::timeout, [&] {
                const qint64 now = sinceStart.elapsed();
                if (const qint64 pause = now - lastBeat - kHeartbeatMs; pause >= 10)
                    gapLog->write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' '
                                  + QByteArray::number(pause) + '\n');
                lastBeat = now;
            });
            sinceStart.start();
            heartbeat.start();
        }
    }
    // Asked by the author's tool's preview: the window where the author left it last run,
    // and the skin's boxes drawn over it.
    KeepWindowPlace(form1.get());
    ShowLayoutBoxes(form1.get(), form1->Skin());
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
