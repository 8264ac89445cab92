#pragma once

#include "DiscFixture.h"
#include "TestServices.h"

#include "app/Unit1.h"
#include "desktop/Application.h"

#include "app/BackgroundMusic.h"

#include <QList>
#include <QString>
#include <QTest>

#include <memory>

// Lets the event loop turn until the start-up's first track has been opened and is played
// (or has failed), as the program's event loop does after the window is shown.
inline bool WaitForFirstTrack(TForm1 &form)
{
    return QTest::qWaitFor([&] { return !form.Music().Starting(); }, 10000);
}

// Starts the main window on a disc the way the program does, recording every message box
// instead of showing it.
class StartHarness
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned flags;
    };

    QList<Box> boxes;
    TestServices services;

    // Call once, from initTestCase.
    void RecordBoxes()
    {
        services.messageBox = [this](const QString &text, const QString &caption, unsigned flags) {
            boxes.append({text, caption, flags});
            return int(IDOK);
        };
    }

    std::unique_ptr<TForm1> Start(const DiscFixture &disc)
    {
        boxes.clear();
        Application().ClearTerminate();
        auto form = std::make_unique<TForm1>(disc.Root());
        WaitForFirstTrack(*form);
        return form;
    }
};
