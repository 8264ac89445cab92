#include "LowerTestMain.h"

#include "audio/DeviceError.h"
#include "audio/SdlLibrary_p.h"

#include <dlfcn.h>

// SDL is opened by the player when music first plays. A library that is missing, or that is
// not SDL, fails as a sound output that cannot be opened, with the dynamic loader's reason;
// SDL's own fills every row of the table with its own function of that name.
class TestSdlLibrary final : public QObject
{
    Q_OBJECT

private slots:
    void refusedLibraryFailsAsTheOutput_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << QByteArray("libvornelle-no-such-sound.so.0")
                                 << QByteArray("libvornelle-no-such-sound.so.0: cannot open shared object file");
        // Opens, but holds none of SDL's functions.
        QTest::newRow("not SDL") << QByteArray("libm.so.6") << QByteArray("undefined symbol: SDL_SetHint");
    }
    void refusedLibraryFailsAsTheOutput()
    {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, reason);
        try {
            OpenSdlLibrary(soname.constData());
            QFAIL("opened");
        } catch (const EMCIDeviceError &e) {
            QVERIFY2(e.Message().contains(reason), e.Message().constData());
            // The reason is the quoted text of the player's box.
            QCOMPARE(e.LocalStart(), qsizetype(0));
            QCOMPARE(e.LocalLength(), e.Message().size());
        }
    }

    void processLibraryIsSdl()
    {
        const TSdlLibrary &sdl = Sdl();
        QCOMPARE(&Sdl(), &sdl);
#define VORNELLE_SDL_CHECK(name)                                                                   \
    {                                                                                              \
        Dl_info info{};                                                                            \
        QVERIFY2(sdl.name && dladdr(reinterpret_cast<void *>(sdl.name), &info) && info.dli_sname,  \
                 "SDL_" #name);                                                                    \
        QCOMPARE(QByteArray(info.dli_sname), QByteArray("SDL_" #name));                            \
        QVERIFY2(QByteArray(info.dli_fname).contains("libSDL2"), info.dli_fname);                  \
    }
        VORNELLE_SDL_FUNCTIONS(VORNELLE_SDL_CHECK)
#undef VORNELLE_SDL_CHECK
    }
};

QTEST_GUILESS_MAIN(TestSdlLibrary)
#include "test_sdllibrary.moc"
