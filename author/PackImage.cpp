#include "author/PackImage.h"

#include "author/Pack.h"
#include "author/PackContext.h"
#include "core/Paths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

TImagePacker::TImagePacker(TPackContext &pack, const QStringList &startupFiles)
    : m_c(pack)
    , m_startupFiles(startupFiles)
{
}

bool TImagePacker::Make()
{
    return fixTimes() && makeIso();
}

bool TImagePacker::fixTimes()
{
    // What the packer wrote gets one time, so that the same disc packs to the same image: the
    // one SOURCE_DATE_EPOCH gives, else that of the newest file of the disc's own.
    const QString packed[] = {QLatin1String(kSupportFolder), QStringLiteral("vornelle"), QStringLiteral("autorun.sh"),
                              QStringLiteral(".xdg-volume-info")};
    auto ours = [&](const QString &relative) {
        return std::any_of(std::begin(packed), std::end(packed), [&](const QString &p) {
            return relative == p || relative.startsWith(p + QLatin1Char('/'));
        });
    };
    bool given = false;
    qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&given);
    given = given && epoch >= 0;
    QStringList written{m_c.Disc()};
    QDirIterator it(m_c.Disc(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(m_c.Disc().size());
        if (ours(relative))
            written << path;
        else if (!given && it.fileInfo().isFile())
            epoch = std::max(epoch, it.fileInfo().lastModified().toSecsSinceEpoch());
    }
    const timespec times[2] = {{epoch, 0}, {epoch, 0}};
    for (const QString &path : std::as_const(written)) {
        if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return m_c.Fail(QStringLiteral("the time of %1 cannot be set: %2").arg(path, qt_error_string(errno)));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::number(epoch));
    m_c.SetRunEnvironment(environment);
    return true;
}

bool TImagePacker::makeIso()
{
    const QString &iso = m_c.Options().Iso;
    const QString label = IsoVolumeLabel(m_c.Title());
    QFile::remove(iso);
    // -r: Rock Ridge with modes made readable by all (execute bits kept, owner root);
    // -J with long names: Joliet for Windows readers; hidden files included.
    // The start-up's files first, in its order.
    QTemporaryFile weights;
    if (!weights.open() || weights.write(sortWeights()) < 0 || !weights.flush())
        return m_c.Fail(QStringLiteral("the image's file order cannot be written: %1").arg(weights.errorString()));
    QStringList arguments{QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-r"),
                          QStringLiteral("-J"), QStringLiteral("-joliet-long"), QStringLiteral("-V"), label,
                          QStringLiteral("--sort-weight-list"), weights.fileName(), QStringLiteral("-o"), iso, m_c.Disc()};
    // The runtime, compressed in 32 KiB blocks that Linux's ISO 9660 driver inflates as it
    // reads them (Rock Ridge's ZF entries): less than half the bytes to read from a slow
    // drive, for a few milliseconds of inflating. The disc's own files stay as they are.
    if (m_c.Options().Compressed)
        arguments << QStringLiteral("--") << QStringLiteral("-zisofs") << QStringLiteral("level=9:block_size=32k")
                  << QStringLiteral("-set_filter_r") << QStringLiteral("--zisofs") << QStringLiteral("/.vornelle")
                  << QStringLiteral("--");
    QByteArray out;
    if (!m_c.Run(QStringLiteral("xorriso"), arguments, &out, 600000))
        return false;
    m_c.Report() << QStringLiteral("ISO image: %1 (%2 MiB, volume %3)")
                        .arg(iso)
                        .arg(QFileInfo(iso).size() / 1048576.0, 0, 'f', 1)
                        .arg(label);
    return true;
}

QByteArray TImagePacker::sortWeights() const
{
    // The start-up's files first, in the order of the list, after autorun.sh, the launcher
    // (which reads the rest ahead) and the list itself; every other file after them, where
    // xorriso puts it.
    QStringList first{QStringLiteral("autorun.sh"), QStringLiteral("vornelle"), QStringLiteral(".vornelle/startup")};
    first += m_startupFiles;
    first.removeDuplicates();
    QByteArray weights;
    int weight = int(first.size()) + 1;
    for (const QString &file : std::as_const(first)) {
        if (QFileInfo(m_c.Disc() + file).isFile())
            weights += QByteArray::number(weight) + " /" + QFile::encodeName(file) + '\n';
        --weight;
    }
    return weights;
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
