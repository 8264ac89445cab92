/*
 * Turns raw byte names and errno codes into the Polish text of folder-copy messages. ShownName
 * decodes a name as UTF-8 and falls back to FromAnsi when it is not valid UTF-8. Cause maps an
 * errno value to a phrase, and Sentence picks a template by the failure's Kind and fills it with
 * the quoted path, the cause, another path or the entry's kind. The FolderEntries helpers here
 * quote, join and describe entries, and read a link's target relative to a folder descriptor.
 */
#include "system/FolderCopy.h"

#include "content/Ansi.h"
#include "system/FolderEntries.h"

#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <unistd.h>

// The words of the folder copy: names as shown, kinds of entries, causes of failures and the
// sentence of each failure.

QString TFolderCopy::ShownName(const QByteArray &name)
{
    // Stateless, so each call decodes this one name alone; hasError turns true on any invalid
    // sequence, e.g. a lone byte 0xB9 is not valid UTF-8, so the whole name goes through FromAnsi
    // instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    return utf8.hasError() ? FromAnsi(name) : text;
}

QString TFolderCopy::Cause(int error)
{
    // Codes that share a phrase fall through to one return: EACCES with EPERM, EMFILE with ENFILE,
    // EBUSY with ETXTBSY, ENODEV with ENXIO.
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
    // An unlisted code, such as 71, gives the system's own message decoded from the local 8-bit
    // encoding, followed by " (błąd 71)", so the number is never lost.
    default: return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (błąd %1)").arg(error);
    }
}

// Sentence reads Error, Other and Mode only for the kinds whose template has a place for them; for
// the other kinds their values are ignored.
TCopyFailure::TCopyFailure(Kind what, QString path, int error, QString other, mode_t mode)
    : What(what)
    , Path(std::move(path))
    , Error(error)
    , Other(std::move(other))
    , Mode(mode)
{
}

QString TFolderCopy::Sentence(const TCopyFailure &failure)
{
    using FolderEntries::kindOf;
    using FolderEntries::quoted;
    using Kind = TCopyFailure::Kind;
    // Every sentence shows the failing path in quotes, so it is quoted once here for all the
    // cases.
    const QString path = quoted(failure.Path);
    switch (failure.What) {
    case Kind::Unnamed:
        return QStringLiteral("Folder %1 nie ma nazwy, pod którą mógłby trafić do folderu docelowego.").arg(path);
    case Kind::ReadFolder:
        return QStringLiteral("Nie można odczytać folderu %1: %2.").arg(path, Cause(failure.Error));
    case Kind::OpenFolder:
        return QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(path, Cause(failure.Error));
    case Kind::MakeFolder:
        return QStringLiteral("Nie można utworzyć folderu %1: %2.").arg(path, Cause(failure.Error));
    case Kind::LinkAsFolder:
        // Other holds where the link points, as already shown text, and is quoted like the path.
        return QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest dowiązanie symboliczne do %2, a "
                              "kopia nie zapisuje niczego przez dowiązania.")
            .arg(path, quoted(failure.Other));
    case Kind::OtherAsFolder:
        return QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest %2.")
            .arg(path, kindOf(failure.Mode));
    case Kind::NameTaken:
        // The three arguments fill %1, %2 and %3 in order: the folder, the kind of the entry
        // already there (from Mode) and its name (Other).
        return QStringLiteral("W folderze %1 jest już %2 o nazwie %3; kopia folderu nie może go zastąpić.")
            .arg(path, kindOf(failure.Mode), quoted(failure.Other));
    case Kind::IntoItself:
        return QStringLiteral("Nie można skopiować folderu %1 do niego samego ani do jego podfolderu: folder %2 jest "
                              "nim lub leży w nim (także przez dowiązanie lub zamontowanie).")
            .arg(path, quoted(failure.Other));
    case Kind::PartOfSource:
        return QStringLiteral("Folder %1 jest częścią kopiowanego folderu; kopiowanie zatrzymano, "
                              "aby go nie zmienić.")
            .arg(path);
    case Kind::ReadEntry:
        return QStringLiteral("Nie można odczytać %1: %2.").arg(path, Cause(failure.Error));
    case Kind::ReadFile:
        return QStringLiteral("Nie można odczytać pliku %1: %2.").arg(path, Cause(failure.Error));
    case Kind::WriteFile:
        return QStringLiteral("Nie można zapisać pliku %1: %2.").arg(path, Cause(failure.Error));
    case Kind::FolderAsFile:
        return QStringLiteral("Nie można zapisać pliku %1: w jego miejscu jest folder.").arg(path);
    }
    // Reached only when What holds a value outside the enumerators; the caller then gets an empty
    // sentence.
    return {};
}

namespace FolderEntries {

QString quoted(const QString &shown)
{
    // Quotes inside the name are not escaped, so a name holding '"' shows as it is.
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString joined(const QString &folder, const QByteArray &name)
{
    // A slash is added only when the folder does not already end in one, so "/" and "a" give "/a"
    // and not "//a".
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
           + TFolderCopy::ShownName(name);
}

QString shownPath(const QByteArray &path)
{
    QStringList parts;
    // Each component is decoded on its own, so one that falls back to FromAnsi does not change how
    // the others show; empty parts from a leading or doubled slash stay empty, keeping "/x" as
    // "/x".
    for (const QByteArray &part : path.split('/'))
        parts << TFolderCopy::ShownName(part);
    return parts.join(QLatin1Char('/'));
}

QString linkTarget(int folder, const QByteArray &name)
{
    QByteArray target(4096, '\0');
    // readlinkat writes no terminating zero and returns the byte count, so left(n) takes exactly
    // the target; a failure (n < 0) gives an empty string.
    const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    return n < 0 ? QString() : shownPath(target.left(n));
}

QString kindOf(mode_t mode)
{
    // Checked in this order; anything that matches none of the tests, regular files included, is
    // called "plik".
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
