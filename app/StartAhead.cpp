#include "app/StartAhead.h"

#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "platform/Ansi.h"
#include "platform/MediaPlayer.h"
#include "platform/Paths.h"

#include <QRandomGenerator>

namespace {

// The fonts are the window's business; reading ahead only wants the paths.
class TNoFonts final : public TSkinFontSink
{
public:
    void SetFontName(TSkinControl, const QByteArray &) override {}
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};

} // namespace

TStartAhead::TStartAhead(const QString &rootDir, std::optional<int> &drawnTrack)
    : m_drawnTrack(drawnTrack)
{
    const QString dataDir = rootDir + QStringLiteral("Dane/");
    // Read as LoadMenu and LoadSkin read, errors left to them: whatever was read by then is
    // queued.
    TMenuContent menu;
    try {
        if (ReadMenuFile(LocalPath(dataDir + QStringLiteral("Menu.vnlm")), menu) == TLoadResult::Missing)
            return;
    } catch (...) {
    }
    if (!menu.MusicPaths.empty()) {
        const int i = int(QRandomGenerator::global()->bounded(quint32(menu.MusicPaths.size())));
        m_drawnTrack = i;
        m_music = std::make_unique<TMusicAhead>(m_workers, LocalPath(DiscPath(rootDir, FromAnsi(menu.MusicPaths[size_t(i)]))));
    }

    TSkinContent skin;
    TNoFonts fonts;
    try {
        if (ReadSkinFile(LocalPath(dataDir + QStringLiteral("Skin.vnls")), dataDir, skin, fonts) == TSkinResult::Missing)
            return;
    } catch (...) {
    }
    // What LADUJ loads, in the order it loads it.
    m_pictures.emplace(m_workers);
    if (FileExists(skin.Tlo.TloFile))
        m_pictures->Queue(skin.Tlo.TloFile);
    if (skin.Tlo.Corner == -1 && FileExists(skin.Tlo.AlphaFile))
        m_pictures->Queue(skin.Tlo.AlphaFile);
    for (const TBatonRec &rec : skin.ButtonRecs) {
        m_pictures->Queue(rec.FileA);
        if (rec.HasOver)
            m_pictures->Queue(rec.FileB);
        if (rec.HasClick)
            m_pictures->Queue(rec.FileC);
    }
}

TStartAhead::~TStartAhead()
{
    m_pictures.reset();
    m_music.reset();
    m_drawnTrack.reset();
}
