#include "author/PackDesktop.h"

#include "author/PackContext.h"
#include "content/ContentFormat.h"
#include "content/FontNames.h"
#include "pictures/Jpeg.h"
#include "core/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QLibraryInfo>
#include <QSaveFile>

#include <algorithm>

TDesktopPacker::TDesktopPacker(TPackContext &pack)
    : m_c(pack)
{
}

bool TDesktopPacker::AddRuntime()
{
    return addLocale() && addTranslations() && addFonts() && addFontConfiguration() && addSoundFont();
}

bool TDesktopPacker::addFonts()
{
    int found = 0;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QStringList families = MappedFontFamilies();
    QStringList names;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const bool mapped = std::any_of(families.cbegin(), families.cend(),
                                        [&](const QString &family) { return FontFileOfFamily(name, family); });
        if (!mapped || names.contains(name))
            continue;
        names << name;
        if (!m_c.CopyFile(path, m_c.Support() + QStringLiteral("fonts/") + name, kReadable))
            return false;
        ++found;
    }
    if (found == 0)
        return m_c.Fail(QStringLiteral("no font of the skin's families is installed (Debian packages fonts-liberation2, fonts-dejavu-core)"));
    m_c.Report() << QStringLiteral("fonts: %1 files").arg(found);
    return true;
}

bool TDesktopPacker::addSoundFont()
{
    if (!m_c.HasMidi()) {
        m_c.Report() << QStringLiteral("sound font: none (the menu names no MIDI track)");
        return true;
    }
    const QDir dir(QStringLiteral("/usr/share/sounds/sf2"));
    QStringList candidates{QStringLiteral("TimGM6mb.sf2"), QStringLiteral("default-GM.sf2")};
    candidates += dir.entryList({QStringLiteral("*.sf2")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : std::as_const(candidates)) {
        const QFileInfo info(dir, name);
        if (info.isFile() && info.isReadable()) {
            m_c.Report() << QStringLiteral("sound font: %1").arg(info.canonicalFilePath());
            return m_c.CopyFile(info.canonicalFilePath(), m_c.Support() + QStringLiteral("sf2/") + info.fileName(), kReadable);
        }
    }
    m_c.Report() << QStringLiteral("sound font: none installed (Debian package timgm6mb-soundfont): MIDI music will be silent");
    return true;
}

bool TDesktopPacker::addTranslations()
{
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pl.qm");
    if (!QFileInfo(qm).isFile()) {
        m_c.Report() << QStringLiteral("Qt's Polish texts: not installed (Debian package qt6-translations-l10n)");
        return true;
    }
    return m_c.CopyFile(qm, m_c.Support() + QStringLiteral("translations/qtbase_pl.qm"), kReadable);
}

bool TDesktopPacker::AddAutorun()
{
    // Desktops run it with /bin/sh after asking the user, so it needs no execute permission
    // itself. It starts the launcher, which does the rest: a double click on vornelle, or
    // ./vornelle in a terminal, does the same.
    const QByteArray script = QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Starts the disc's menu. A desktop runs this file with /bin/sh when the disc is\n"
        "# inserted (after asking); it needs no execute permission of its own. Where the disc\n"
        "# gives vornelle no execute permission (burned without Rock Ridge), it is started\n"
        "# through the system's dynamic loader.\n"
        "root=$(cd \"$(dirname \"$0\")\" && pwd) || exit 1\n"
        "if [ -x \"$root/vornelle\" ]; then\n"
        "  exec \"$root/vornelle\" \"$@\"\n"
        "fi\n"
        "exec /lib64/ld-linux-x86-64.so.2 \"$root/vornelle\" \"$@\"\n");
    return m_c.WriteFile(m_c.Disc() + QStringLiteral("autorun.sh"), script, kRunnable);
}

bool TDesktopPacker::addLocale()
{
    // The disc's C library would read the machine's locales (another C library's files); it
    // gets UTF-8 from the disc instead, and nothing else: the player's texts and formats are
    // Polish whatever the user's locale. The locale is named UTF-8, without a code set in its
    // name (see the player's desktop/Application.cpp).
    const QDir from(QStringLiteral("/usr/lib/locale/C.utf8"));
    if (!from.exists())
        return m_c.Fail(QStringLiteral("the C library's UTF-8 locale %1 is not found (Debian package libc-bin)").arg(from.path()));
    const QStringList files = from.entryList(QDir::Files);
    for (const QString &file : files) {
        if (!m_c.CopyFile(from.filePath(file), m_c.Support() + QStringLiteral("locale/UTF-8/") + file, kReadable))
            return false;
    }
    for (const QString &folder : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir sub(from.filePath(folder));
        for (const QString &file : sub.entryList(QDir::Files)) {
            if (!m_c.CopyFile(sub.filePath(file), m_c.Support() + QStringLiteral("locale/UTF-8/") + folder + QLatin1Char('/') + file, kReadable))
                return false;
        }
    }
    return true;
}

bool TDesktopPacker::addFontConfiguration()
{
    // Names no folder: the player registers each face of .vornelle/fonts as it is first used,
    // so that no font is read before it is needed, none of the machine's is read at all, and
    // there is nothing to cache. The generic names go to the disc's faces.
    QByteArray aliases;
    const struct
    {
        const char *generic;
        const char *family;
    } kGeneric[] = {{"sans-serif", "MS Shell Dlg 2"}, {"Sans Serif", "MS Shell Dlg 2"}, {"serif", "Times New Roman"},
                    {"monospace", "Courier New"}};
    for (const auto &row : kGeneric) {
        aliases += QByteArrayLiteral("  <alias binding=\"same\"><family>") + row.generic
                   + QByteArrayLiteral("</family><prefer><family>") + FontFamilyFor(QLatin1String(row.family)).toUtf8()
                   + QByteArrayLiteral("</family></prefer></alias>\n");
    }
    const QByteArray conf = QByteArrayLiteral("<?xml version=\"1.0\"?>\n"
                                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                              "<!-- The disc's fonts alone, registered by the player as it uses them. -->\n"
                                              "<fontconfig>\n")
                            + aliases + QByteArrayLiteral("</fontconfig>\n");
    return m_c.WriteFile(m_c.Support() + QStringLiteral("fonts.conf"), conf, kReadable);
}

bool TDesktopPacker::AddVolumeInfo()
{
    // The desktop shows the volume by this name and icon (IconFile: a path from the root): the
    // picture the author gives, whole, on a transparent square; else the middle of the
    // background.
    const QString &given = m_c.Options().Icon;
    QImage icon;
    if (!given.isEmpty()) {
        const QString suffix = QFileInfo(given).suffix().toLower();
        const QImage picture = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? DecodeJpegFile(given)
                                                                                                 : QImage(given);
        if (picture.isNull())
            return m_c.Fail(QStringLiteral("the icon %1 cannot be read as a picture (PNG, JPEG or BMP)").arg(given));
        const QImage scaled = picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon = QImage(128, 128, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.drawImage((128 - scaled.width()) / 2, (128 - scaled.height()) / 2, scaled);
    } else {
        const QString background = TContentPath(DataFolderPath(m_c.Disc()) + QLatin1String(kSkinFolder) + QLatin1Char('/')
                                                + QLatin1String(kBackgroundFileName))
                                       .Local();
        const QImage picture = QFileInfo(background).isFile() ? DecodeJpegFile(background) : QImage();
        if (!picture.isNull()) {
            const QImage scaled = picture.scaled(128, 128, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            icon = scaled.copy(QRect((scaled.width() - 128) / 2, (scaled.height() - 128) / 2, 128, 128));
        }
    }
    QString iconLine;
    if (!icon.isNull()) {
        const QString path = m_c.Support() + QStringLiteral("icon.png");
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !icon.save(&out, "PNG") || !out.commit())
            return m_c.Fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
        QFile::setPermissions(path, kReadable);
        iconLine = QStringLiteral("IconFile=.vornelle/icon.png\n");
    } else {
        m_c.Report() << QStringLiteral("icon: the background picture does not decode; the volume gets none (--icon PICTURE gives one)");
    }
    QString name = m_c.Title();
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Volume Info]\nName=%1\n%2").arg(name, iconLine);
    return m_c.WriteFile(m_c.Disc() + QStringLiteral(".xdg-volume-info"), text.toUtf8(), kReadable);
}
