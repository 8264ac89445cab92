#include "app/Unit1.h"

#include "app/BackgroundMusic.h"
#include "app/Guarded.h"
#include "app/MenuTreeModel.h"
#include "app/StartAhead.h"
#include "app/WindowSkin.h"
#include "content/ContentFile.h"
#include "core/SysUtils.h"
#include "content/Ansi.h"
#include "desktop/Application.h"
#include "skin/Graphics.h"
#include "core/Paths.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include <array>
#include <optional>

// Start-up: the menu file, the skin file, LADUJ (the skin put on the window) and the music.

namespace {

// The skin's style bits are the font's.
static_assert(fsBold == 1 && fsItalic == 2 && fsUnderline == 4 && fsStrikeOut == 8);

// Gathers the font line of the skin for the three text controls and gives each control its
// font once (Apply), so that neither the toolkit's font lookup nor the title's fitting runs
// for every single attribute. Colours go to the controls as they are read.
class TFontSink final : public TSkinFontSink
{
public:
    TFontSink(QLabel *gNazwa, TMenuTree *gMenu, QPlainTextEdit *gOpis)
        : m_gNazwa(gNazwa)
        , m_gMenu(gMenu)
        , m_gOpis(gOpis)
    {
    }

    void SetFontName(TSkinControl c, const QByteArray &name) override
    {
        ::SetFontName(font(c), name);
    }
    void SetFontSize(TSkinControl c, int32_t points) override
    {
        ::SetFontSize(font(c), points);
    }
    void SetFontColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        const QColor q = ColorFromTColor(color);
        p.setColor(QPalette::WindowText, q);
        p.setColor(QPalette::Text, q);
        w->setPalette(p);
    }
    void SetFontStyleCode(TSkinControl c, int32_t code) override
    {
        QFont &f = font(c);
        SetFontStyleBits(f, ApplyStyleCode(FontStyleBits(f), code));
    }
    void SetColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, ColorFromTColor(color));
        w->setPalette(p);
    }

    // The fonts gathered so far go to their controls; the title fits its text to a new font,
    // as it does to a new text.
    void Apply()
    {
        for (TSkinControl c : {TSkinControl::Nazwa, TSkinControl::Menu, TSkinControl::Opis}) {
            std::optional<QFont> &f = m_fonts[size_t(c)];
            if (!f)
                continue;
            control(c)->setFont(*f);
            if (c == TSkinControl::Nazwa)
                m_gNazwa->adjustSize();
            f.reset();
        }
    }

private:
    QFont &font(TSkinControl c)
    {
        std::optional<QFont> &f = m_fonts[size_t(c)];
        if (!f)
            f = control(c)->font();
        return *f;
    }

    QWidget *control(TSkinControl c) const
    {
        switch (c) {
        case TSkinControl::Nazwa: return m_gNazwa;
        case TSkinControl::Menu: return m_gMenu;
        case TSkinControl::Opis: return m_gOpis;
        }
        return m_gOpis;
    }

    QLabel *m_gNazwa;
    TMenuTree *m_gMenu;
    QPlainTextEdit *m_gOpis;
    std::array<std::optional<QFont>, 3> m_fonts; // by TSkinControl
};

// A content line for a one-line message: control bytes as \xNN, a long line cut.
QString shownOnOneLine(const QByteArray &line)
{
    constexpr qsizetype kMax = 60;
    QString shown;
    for (const QChar c : FromAnsi(line.left(kMax)))
        shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return line.size() > kMax ? shown + QStringLiteral("…") : shown;
}

} // namespace

void TForm1::FormCreate()
{
    m_dataDir = DataFolderPath(m_rootDir);
    const auto aheadOver = qScopeGuard([this] { m_ahead.reset(); });
    Guarded([this] {
        try {
            LoadMenu();
            if (m_abandoned)
                return;
            LoadSkin();
            if (m_abandoned)
                return;
            LADUJ();
            m_music->Begin();
        } catch (...) {
            m_ahead.reset(); // nothing of it goes on behind the error box
            throw;
        }
    });
}

// Reads one content file: `read` says whether the file is missing, which abandons the start-up;
// `keep` takes over whatever was read, also when reading stopped at an error (which then goes on).
template <typename Read, typename Keep>
void TForm1::readKeeping(const QString &path, Read read, Keep keep)
{
    bool missing = false;
    try {
        missing = read();
    } catch (...) {
        keep();
        throw;
    }
    keep();
    if (missing) {
        m_abandoned = true;
        m_endReason = path + QStringLiteral(": no such file");
    }
}

void TForm1::LoadMenu()
{
    TMenuContent content;
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content] {
        if (content.HasTitle) {
            gNazwa->setText(FromAnsiLine(content.Title));
            gNazwa->adjustSize();
        }
        m_menuRecs = std::move(content.MenuRecs);
        for (const QByteArray &path : content.MusicPaths)
            m_music->AddTrack(DiscPath(m_rootDir, FromAnsi(path)));
        m_nodes = std::move(content.Nodes);
        m_model->SetNodes(&m_nodes);
        if (content.TerminateRequested) {
            Application().Terminate();
            m_endReason = MenuFilePath(m_dataDir)
                          + QStringLiteral(": the first line is \"%1\", not \"%2\"")
                                .arg(shownOnOneLine(content.Version), QLatin1StringView(kMenuVersion));
        }
    };

    m_model->SetNodes(nullptr);
    m_nodes.Clear();
    const QString path = TContentPath(MenuFilePath(m_dataDir)).Local();
    readKeeping(path, [&] { return ReadMenuFile(path, content) == TLoadResult::Missing; }, keep);
}

void TForm1::LoadSkin()
{
    TSkinContent content;
    TFontSink fonts(gNazwa, gMenu, gOpis);
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content, &fonts] {
        fonts.Apply();
        m_skin->Keep(std::move(content));
    };

    const QString path = TContentPath(SkinFilePath(m_dataDir)).Local();
    readKeeping(path, [&] { return ReadSkinFile(path, m_dataDir, content, fonts) == TSkinResult::Missing; }, keep);
}

void TForm1::LADUJ()
{
    m_skin->LADUJ(m_ahead ? m_ahead->Pictures() : nullptr);
}
