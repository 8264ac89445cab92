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

// What the window does once its first frame is on the screen (the tests' windows are not
// shown): begins opening the first track; then lets the event loop turn until it is played
// (or has failed).
inline bool WaitForFirstTrack(TForm1 &form)
{
    form.Music().FirstFrame();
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
