#include "app/Commands.h"

#include "app/BackgroundMusic.h"
#include "content/Ansi.h"
#include "content/ContentFormat.h"
#include "core/SysUtils.h"
#include "desktop/Application.h"
#include "desktop/Desktop.h"

#include <QWidget>

bool OpensSomething(uint8_t code)
{
    switch (code) {
    case cmdRun:
    case cmdScreenshot:
    case cmdCopy:
    case cmdOpenRoot:
    case cmdLink:
        return true;
    default:
        return false;
    }
}

QString CommandName(uint8_t code)
{
    switch (code) {
    case cmdRun: return QStringLiteral("Uruchom");
    case cmdScreenshot: return QStringLiteral("Screenshot");
    case cmdCopy: return QStringLiteral("Kopiuj na dysk");
    case cmdOpenRoot: return QStringLiteral("Otwórz płytę");
    case cmdLink: return QStringLiteral("Otwórz stronę");
    case cmdClose: return QStringLiteral("Zamknij");
    case cmdAbout: return QStringLiteral("O programie");
    case cmdMinimize: return QStringLiteral("Minimalizuj");
    case cmdMusic: return QStringLiteral("Muzyka");
    default: return QStringLiteral("Przycisk");
    }
}

void RunFile(const QString &path)
{
    Application().Services().Open(path, ExtractFilePath(path));
}

void RunFile(const TContentPath &path)
{
    RunFile(path.Text());
}

TCommands::TCommands(const QString &rootDir, const TEBatonArray &buttonRecs, QWidget &window, TBackgroundMusic &music)
    : m_rootDir(rootDir)
    , m_buttonRecs(buttonRecs)
    , m_window(window)
    , m_music(music)
{
}

void TCommands::Funkcja(uint8_t code, int32_t index, const TMenuRec *rec)
{
    // While a command still waits for the disc (the pointer busy), a command that would open
    // something more is refused, as the click would have been by a window that did not answer;
    // closing, minimising, the about window and the music go on.
    if (BusyPointerShown() && OpensSomething(code))
        return;
    switch (code) {
    case cmdRun:
        if (rec && rec->Target != kBrak)
            RunFile(DiscPath(m_rootDir, FromAnsi(rec->Target)));
        break;
    case cmdScreenshot:
        if (rec && rec->Screenshot != kBrak)
            m_windows->Screenshot(DiscPath(m_rootDir, FromAnsi(rec->Screenshot)));
        break;
    case cmdCopy:
        if (rec && rec->Target != kBrak)
            m_windows->Copy(ExtractFileDir(DiscPath(m_rootDir, FromAnsi(rec->Target))));
        break;
    case cmdOpenRoot:
        RunFile(m_rootDir);
        break;
    case cmdLink: {
        // Indexes come from button tags; anything else has no target to open.
        if (index < 0 || size_t(index) >= m_buttonRecs.size())
            break;
        const QString target = FromAnsi(m_buttonRecs[size_t(index)].Target);
        RunFile(target.contains(QLatin1StringView(kLinkPrefix)) ? target : DiscPath(m_rootDir, target).Text());
        break;
    }
    case cmdClose:
        m_window.close();
        break;
    case cmdAbout:
        m_windows->About();
        break;
    case cmdMinimize:
        Application().Minimize();
        break;
    case cmdMusic:
        m_music.Switch();
        break;
    default:
        break;
    }
}
