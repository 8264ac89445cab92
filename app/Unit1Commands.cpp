#include "app/Unit1.h"

#include "app/Guarded.h"
#include "app/StartAhead.h"

#include "content/ContentFile.h"
#include "core/SysUtils.h"
#include "controls/MenuTree.h"
#include "content/Ansi.h"
#include "desktop/Application.h"
#include "audio/MediaPlayer.h"
#include "core/Paths.h"

#include <QRandomGenerator>

// The command dispatcher Funkcja, what it opens, and the background music.

namespace {

// The windows the program itself opens for the commands.
class TOwnWindows final : public TCommandWindows
{
public:
    explicit TOwnWindows(TForm1 &form)
        : m_form(form)
    {
    }
    void Copy(const TContentPath &folder) override { m_form.Kopiuj(folder); }
    void Screenshot(const TContentPath &path) override { ShowScreenshot(path); }
    void About() override { ShowAbout(); }

private:
    TForm1 &m_form;
};

} // namespace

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

void TForm1::SetCommandWindows(TCommandWindows *windows)
{
    if (!windows && !m_ownWindows)
        m_ownWindows = std::make_unique<TOwnWindows>(*this);
    m_windows = windows ? windows : m_ownWindows.get();
}

void TForm1::Funkcja(uint8_t code, int32_t index)
{
    const bool selected = gMenu->selectionModel()->hasSelection();
    if (!selected && (code == cmdRun || code == cmdScreenshot || code == cmdCopy))
        return;
    const int i = selected ? SelectedIndex() : -1;
    const TMenuRec *rec = i >= 0 && size_t(i) < MenuRecs.size() ? &MenuRecs[size_t(i)] : nullptr;

    switch (code) {
    case cmdRun:
        if (rec && rec->Target != kBrak)
            RunFile(DiscPath(RootDir, FromAnsi(rec->Target)));
        break;
    case cmdScreenshot:
        if (rec && rec->Screenshot != kBrak)
            m_windows->Screenshot(DiscPath(RootDir, FromAnsi(rec->Screenshot)));
        break;
    case cmdCopy:
        if (rec && rec->Target != kBrak)
            m_windows->Copy(ExtractFileDir(DiscPath(RootDir, FromAnsi(rec->Target))));
        break;
    case cmdOpenRoot:
        RunFile(RootDir);
        break;
    case cmdLink: {
        // Indexes come from button tags; anything else has no target to open.
        if (index < 0 || size_t(index) >= ButtonRecs.size())
            break;
        const QString target = FromAnsi(ButtonRecs[size_t(index)].Target);
        RunFile(target.contains(QLatin1StringView(kLinkPrefix)) ? target : DiscPath(RootDir, target).Text());
        break;
    }
    case cmdClose:
        close();
        break;
    case cmdAbout:
        m_windows->About();
        break;
    case cmdMinimize:
        Application().Minimize();
        break;
    case cmdMusic:
        Muzykuj(MP->FileName().isEmpty());
        break;
    default:
        break;
    }
}

// ---- Music -----------------------------------------------------------------------------

void TForm1::Muzykuj(bool on)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    if (!on) {
        if (MP->IsOpen())
            MP->Stop();
        MP->SetFileName(QString());
        return;
    }
    if (MusicList.isEmpty())
        return;
    MP->Close();
    const int drawn = (m_ahead ? m_ahead->TakeDrawnTrack() : std::nullopt).value_or(-1);
    const int i = drawn >= 0 && drawn < MusicList.size() ? drawn : int(random.bounded(quint32(MusicList.size())));
    MP->SetFileName(MusicList.at(i).Local());
    try {
        MP->Open(m_ahead ? m_ahead->Music() : nullptr);
        MP->Play();
    } catch (...) {
        // A track that cannot be opened leaves the music off, so it is reported once.
        MP->SetFileName(QString());
        throw;
    }
}

void TForm1::Timer1Timer()
{
    Guarded([this] {
        if (MusicList.isEmpty() || MP->FileName().isEmpty())
            return;
        if (MP->Position() == MP->Length())
            Muzykuj(true);
    });
}
