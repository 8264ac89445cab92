#include "app/Unit1.h"

#include "app/BackgroundMusic.h"
#include "app/Commands.h"
#include "app/MenuTreeModel.h"

// The main window's hand-over to its commands and its music: what is selected, the windows the
// commands open, and the start-up's first track.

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

void TForm1::SetCommandWindows(TCommandWindows *windows)
{
    if (!windows && !m_ownWindows)
        m_ownWindows = std::make_unique<TOwnWindows>(*this);
    m_commands->SetCommandWindows(windows ? *windows : *m_ownWindows);
}

const TMenuRec *TForm1::selectedRec() const
{
    if (!gMenu->selectionModel()->hasSelection())
        return nullptr;
    const int i = SelectedIndex();
    return i >= 0 && size_t(i) < m_menuRecs.size() ? &m_menuRecs[size_t(i)] : nullptr;
}

void TForm1::Funkcja(uint8_t code, int32_t index)
{
    m_commands->Funkcja(code, index, selectedRec());
}

void TForm1::Muzykuj(bool on)
{
    m_music->Muzykuj(on);
}
