#pragma once

#include <QTest>
#ifdef QT_GUI_LIB
#include <QGuiApplication>
#endif

// The tests of the layers below the user interface (core/, content/, system/, stream/, decoder/,
// audio/, pictures/, skin/ and the author's tool) run under Qt's own application object, without
// widgets, so that a test that passes shows its layer works without Qt Widgets: those on Qt Core
// or plain C++ with QTEST_GUILESS_MAIN, those on Qt Gui with VORNELLE_GUI_TEST_MAIN.
// tests/check_layout.py fails when one of them links Qt Widgets.
#ifdef QT_WIDGETS_LIB
#error "a test of a layer below the user interface is built with Qt Widgets"
#endif

#ifdef QT_GUI_LIB
// Like QTEST_MAIN for a program on Qt Gui: the application object the author's tool runs on.
#define VORNELLE_GUI_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QGuiApplication app(argc, argv);                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
#endif
