#include "author/Packer.h"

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
#include <QTemporaryFile>

#include <algorithm>

// What the desktop needs beside the player: the fonts, the sound font, Qt's Polish texts,
// autorun.sh, the volume's name and icon, and the ISO image.

bool TPacker::addFonts()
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
        if (!copyFile(path, m_support + QStringLiteral("fonts/") + name, kReadable))
            return false;
        ++found;
    }
    if (found == 0)
        return fail(QStringLiteral("no font of the skin's families is installed (Debian packages fonts-liberation2, fonts-dejavu-core)"));
    m_r.Report << QStringLiteral("fonts: %1 files").arg(found);
    return true;
}

bool TPacker::addSoundFont()
{
    if (!m_hasMidi) {
        m_r.Report << QStringLiteral("sound font: none (the menu names no MIDI track)");
        return true;
    }
    const QDir dir(QStringLiteral("/usr/share/sounds/sf2"));
    QStringList candidates{QStringLiteral("TimGM6mb.sf2"), QStringLiteral("default-GM.sf2")};
    candidates += dir.entryList({QStringLiteral("*.sf2")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : std::as_const(candidates)) {
        const QFileInfo info(dir, name);
        if (info.isFile() && info.isReadable()) {
            m_r.Report << QStringLiteral("sound font: %1").arg(info.canonicalFilePath());
            return copyFile(info.canonicalFilePath(), m_support + QStringLiteral("sf2/") + info.fileName(), kReadable);
        }
    }
    m_r.Report << QStringLiteral("sound font: none installed (Debian package timgm6mb-soundfont): MIDI music will be silent");
    return true;
}

bool TPacker::addTranslations()
{
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pl.qm");
    if (!QFileInfo(qm).isFile()) {
        m_r.Report << QStringLiteral("Qt's Polish texts: not installed (Debian package qt6-translations-l10n)");
        return true;
    }
    return copyFile(qm, m_support + QStringLiteral("translations/qtbase_pl.qm"), kReadable);
}

bool TPacker::addAutorun()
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
    return writeFile(m_disc + QStringLiteral("autorun.sh"), script, kRunnable);
}

bool TPacker::addLocale()
{
    // The disc's C library would read the machine's locales (another C library's files); it
    // gets UTF-8 from the disc instead, and nothing else: the player's texts and formats are
    // Polish whatever the user's locale. The locale is named UTF-8, without a code set in its
    // name (see the player's desktop/Application.cpp).
    const QDir from(QStringLiteral("/usr/lib/locale/C.utf8"));
    if (!from.exists())
        return fail(QStringLiteral("the C library's UTF-8 locale %1 is not found (Debian package libc-bin)").arg(from.path()));
    const QStringList files = from.entryList(QDir::Files);
    for (const QString &file : files) {
        if (!copyFile(from.filePath(file), m_support + QStringLiteral("locale/UTF-8/") + file, kReadable))
            return false;
    }
    for (const QString &folder : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir sub(from.filePath(folder));
        for (const QString &file : sub.entryList(QDir::Files)) {
            if (!copyFile(sub.filePath(file), m_support + QStringLiteral("locale/UTF-8/") + folder + QLatin1Char('/') + file, kReadable))
                return false;
        }
    }
    return true;
}

bool TPacker::addFontConfiguration()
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
    return writeFile(m_support + QStringLiteral("fonts.conf"), conf, kReadable);
}

bool TPacker::addVolumeInfo()
{
    // The desktop shows the volume by this name and icon (IconFile: a path from the root): the
    // picture the author gives, whole, on a transparent square; else the middle of the
    // background.
    QImage icon;
    if (!m_o.Icon.isEmpty()) {
        const QString suffix = QFileInfo(m_o.Icon).suffix().toLower();
        const QImage picture = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? DecodeJpegFile(m_o.Icon)
                                                                                                 : QImage(m_o.Icon);
        if (picture.isNull())
            return fail(QStringLiteral("the icon %1 cannot be read as a picture (PNG, JPEG or BMP)").arg(m_o.Icon));
        const QImage scaled = picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon = QImage(128, 128, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.drawImage((128 - scaled.width()) / 2, (128 - scaled.height()) / 2, scaled);
    } else {
        const QString background = TContentPath(DataFolderPath(m_disc) + QLatin1String(kSkinFolder) + QLatin1Char('/')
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
        const QString path = m_support + QStringLiteral("icon.png");
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !icon.save(&out, "PNG") || !out.commit())
            return fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
        QFile::setPermissions(path, kReadable);
        iconLine = QStringLiteral("IconFile=.vornelle/icon.png\n");
    } else {
        m_r.Report << QStringLiteral("icon: the background picture does not decode; the volume gets none (--icon PICTURE gives one)");
    }
    QString name = m_title;
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Volume Info]\nName=%1\n%2").arg(name, iconLine);
    return writeFile(m_disc + QStringLiteral(".xdg-volume-info"), text.toUtf8(), kReadable);
}

bool TPacker::makeIso()
{
    const QString label = IsoVolumeLabel(m_title);
    QFile::remove(m_o.Iso);
    // -r: Rock Ridge with modes made readable by all (execute bits kept, owner root);
    // -J with long names: Joliet for Windows readers; hidden files included.
    // The start-up's files first, in its order.
    QTemporaryFile weights;
    if (!weights.open() || weights.write(sortWeights()) < 0 || !weights.flush())
        return fail(QStringLiteral("the image's file order cannot be written: %1").arg(weights.errorString()));
    QStringList arguments{QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-r"),
                          QStringLiteral("-J"), QStringLiteral("-joliet-long"), QStringLiteral("-V"), label,
                          QStringLiteral("--sort-weight-list"), weights.fileName(), QStringLiteral("-o"), m_o.Iso, m_disc};
    // The runtime, compressed in 32 KiB blocks that Linux's ISO 9660 driver inflates as it
    // reads them (Rock Ridge's ZF entries): less than half the bytes to read from a slow
    // drive, for a few milliseconds of inflating. The disc's own files stay as they are.
    if (m_o.Compressed)
        arguments << QStringLiteral("--") << QStringLiteral("-zisofs") << QStringLiteral("level=9:block_size=32k")
                  << QStringLiteral("-set_filter_r") << QStringLiteral("--zisofs") << QStringLiteral("/.vornelle")
                  << QStringLiteral("--");
    QByteArray out;
    if (!run(QStringLiteral("xorriso"), arguments, &out, 600000))
        return false;
    m_r.Report << QStringLiteral("ISO image: %1 (%2 MiB, volume %3)")
                      .arg(m_o.Iso)
                      .arg(QFileInfo(m_o.Iso).size() / 1048576.0, 0, 'f', 1)
                      .arg(label);
    return true;
}

QString IsoVolumeLabel(const QString &title)
{
    // Polish letters that do not decompose into a base letter and a mark.
    QString text = title;
    text.replace(QChar(0x0141), QLatin1Char('L')).replace(QChar(0x0142), QLatin1Char('l'));
    text = text.normalized(QString::NormalizationForm_KD);
    QString label;
    for (const QChar c : std::as_const(text)) {
        if (c.isMark())
            continue;
        const char16_t u = c.toUpper().unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            label += QChar(u);
        else if (!label.isEmpty() && !label.endsWith(QLatin1Char('_')))
            label += QLatin1Char('_');
    }
    while (label.endsWith(QLatin1Char('_')))
        label.chop(1);
    label = label.left(32);
    while (label.endsWith(QLatin1Char('_')))
        label.chop(1);
    return label.isEmpty() ? QStringLiteral("VORNELLE") : label;
}
