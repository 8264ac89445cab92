/*
 * Builds the list of sound font paths for MIDI playback: every path named in the SDL_SOUNDFONTS
 * variable when it is set, else a single readable .sf2 file from the support folder's sf2/ or the
 * system's folder, or nothing.
 */
#include "audio/SoundFonts.h"

#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList SoundFontCandidates()
{
    const QByteArray asked = qgetenv("SDL_SOUNDFONTS");
    if (!asked.isEmpty()) {
        QStringList fonts;
        // Each ';' part is split again on ':', so "a.sf2;b.sf2:c.sf2" gives three paths; empty
        // pieces from doubled separators are dropped.
        for (const QByteArray &part : asked.split(';')) {
            for (const QByteArray &path : part.split(':')) {
                if (!path.isEmpty())
                    fonts += QFile::decodeName(path);
            }
        }
        return fonts;
    }
    for (const QString &folder : {SupportDir() + QStringLiteral("sf2"), QStringLiteral("/usr/share/sounds/sf2")}) {
        const QDir dir(folder);
        // The two known fonts come first, then the folder's other .sf2 files in name order; the
        // first that is a readable file is returned.
        QStringList names{QStringLiteral("TimGM6mb.sf2"), QStringLiteral("default-GM.sf2")};
        // By suffix rather than a name filter, which the toolkit would compile into a pattern.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
            if (name.endsWith(QStringLiteral(".sf2"), Qt::CaseInsensitive))
                names += name;
        }
        for (const QString &name : std::as_const(names)) {
            const QFileInfo info(dir, name);
            if (info.isFile() && info.isReadable())
                return {info.filePath()};
        }
    }
    return {};
}
