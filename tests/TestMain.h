#pragma once

#include "desktop/Application.h"

#include <QTest>

// Like QTEST_MAIN, with the program's own application object, so that its error handler and
// message boxes are the ones under test.
#define VORNELLE_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication app(argc, argv);                                                              \
        app.SetTitle(QStringLiteral("Vornelle 3"));                                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
