#include "system/FolderCopy.h"

#include "content/Ansi.h"
#include "system/FolderEntries.h"

#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <unistd.h>

// The words of the folder copy: names as shown, kinds of entries, causes of failures.

QString TFolderCopy::ShownName(const QByteArray &name)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    return utf8.hasError() ? FromAnsi(name) : text;
}

QString TFolderCopy::Cause(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("brak miejsca na dysku");
    case EDQUOT: return QStringLiteral("przekroczony przydział miejsca na dysku");
    case EROFS: return QStringLiteral("dysk jest tylko do odczytu");
    case EACCES:
    case EPERM: return QStringLiteral("brak uprawnień");
    case ENAMETOOLONG: return QStringLiteral("nazwa jest za długa dla tego systemu plików");
    case ENOENT: return QStringLiteral("nie ma takiego pliku ani folderu (czy nośnik jest w napędzie?)");
    case ENOTDIR: return QStringLiteral("część ścieżki nie jest folderem");
    case EISDIR: return QStringLiteral("w tym miejscu jest folder");
    case EEXIST: return QStringLiteral("taka nazwa już istnieje");
    case ELOOP: return QStringLiteral("w tym miejscu jest dowiązanie symboliczne");
    case EIO: return QStringLiteral("błąd odczytu lub zapisu nośnika (czy nie jest uszkodzony?)");
    case EFBIG: return QStringLiteral("plik jest za duży dla tego systemu plików");
    case EINVAL: return QStringLiteral("nazwa lub operacja niedozwolona w tym systemie plików");
    case EMFILE:
    case ENFILE: return QStringLiteral("za dużo otwartych plików");
    case ENOMEM: return QStringLiteral("brak pamięci");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("plik jest w użyciu");
    case EMLINK: return QStringLiteral("za dużo wpisów w folderze");
    case ENODEV:
    case ENXIO: return QStringLiteral("urządzenie jest niedostępne");
    case ESTALE: return QStringLiteral("nośnik został odłączony");
    default: return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (błąd %1)").arg(error);
    }
}

namespace FolderEntries {

QString quoted(const QString &shown)
{
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString joined(const QString &folder, const QByteArray &name)
{
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
           + TFolderCopy::ShownName(name);
}

QString shownPath(const QByteArray &path)
{
    QStringList parts;
    for (const QByteArray &part : path.split('/'))
        parts << TFolderCopy::ShownName(part);
    return parts.join(QLatin1Char('/'));
}

QString linkTarget(int folder, const QByteArray &name)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    return n < 0 ? QString() : shownPath(target.left(n));
}

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("dowiązanie symboliczne");
    if (S_ISFIFO(mode))
        return QStringLiteral("potok nazwany");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("plik urządzenia");
    if (S_ISSOCK(mode))
        return QStringLiteral("gniazdo");
    if (S_ISDIR(mode))
        return QStringLiteral("folder");
    return QStringLiteral("plik");
}

} // namespace FolderEntries
