#include "app/StartAhead.h"

#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "core/Paths.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Reading ahead is for the content files of real discs; a larger file is read by its step
// alone, so that it is not read twice.
constexpr qint64 kMaxAheadFileBytes = 1 << 20;
// More pictures than a real skin has are loaded by their step alone: decoded far ahead of a
// step that may fail first, they would only add to the memory.
constexpr int kMaxAheadPictures = 128;

bool smallFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= kMaxAheadFileBytes;
}

} // namespace

TStartAhead::TStartAhead(const QString &rootDir)
{
    const QString dataDir = DataFolderPath(rootDir);
    // Read as LoadMenu and LoadSkin read, errors left to them: whatever was read by then is
    // queued. The menu is read only to know that the start-up goes on past it.
    TMenuContent menu;
    const QString menuPath = TContentPath(MenuFilePath(dataDir)).Local();
    if (!smallFile(menuPath))
        return;
    try {
        if (ReadMenuFile(menuPath, menu) == TLoadResult::Missing)
            return;
    } catch (...) {
    }
    TSkinContent skin;
    // The fonts are the window's business; reading ahead only wants the paths.
    TNoFonts fonts;
    const QString skinPath = TContentPath(SkinFilePath(dataDir)).Local();
    if (!smallFile(skinPath))
        return;
    try {
        if (ReadSkinFile(skinPath, dataDir, skin, fonts) == TSkinResult::Missing)
            return;
    } catch (...) {
    }
    // What LADUJ loads, in the order it loads it.
    m_pictures.emplace(m_workers);
    QStringList pictures;
    if (FileExists(TContentPath(skin.Tlo.TloFile)))
        pictures << skin.Tlo.TloFile;
    if (skin.Tlo.Corner == -1 && FileExists(TContentPath(skin.Tlo.AlphaFile)))
        pictures << skin.Tlo.AlphaFile;
    for (const TBatonRec &rec : skin.ButtonRecs) {
        if (pictures.size() >= kMaxAheadPictures)
            break;
        pictures << rec.FileA;
        if (rec.HasOver)
            pictures << rec.FileB;
        if (rec.HasClick)
            pictures << rec.FileC;
    }
    for (const QString &path : std::as_const(pictures).first(std::min<qsizetype>(pictures.size(), kMaxAheadPictures)))
        m_pictures->Queue(path);
}

TStartAhead::~TStartAhead()
{
    m_pictures.reset();
}
