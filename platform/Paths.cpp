/*
 * Maps content paths onto the local file system by fixing separators and letter case one component
 * at a time; the existence checks test the mapped path, and ExecutableDir gives the application's
 * folder with a trailing '/'.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString LocalPath(const QString &contentPath)
{
    QString path = contentPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty path, or one that exists as written, is returned without listing any folder.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;

    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    QString resolved = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString name = part;
        const QString candidate = resolved + part;
        // Once a component finds no match, later ones are kept as written, since their folder
        // cannot be listed; empty, '.' and '..' parts are never looked up.
        if (matching && !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
            && !QFileInfo::exists(candidate)) {
            const QDir dir(resolved.isEmpty() ? QStringLiteral(".") : resolved);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot);
            name.clear();
            for (const QString &entry : entries) {
                // The first entry in listing order that differs only in case wins.
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    break;
                }
            }
            if (name.isEmpty()) {
                name = part;
                matching = false;
            }
        }
        resolved += name;
        // Example: "Data\Pics\A.JPG", where only "data/pics/a.jpg" exists, resolves to
        // "data/pics/a.jpg".
        if (i + 1 < parts.size())
            resolved += QLatin1Char('/');
    }
    return resolved;
}

bool FileExists(const QString &contentPath)
{
    return QFileInfo(LocalPath(contentPath)).isFile();
}

bool DirectoryExists(const QString &contentPath)
{
    return !contentPath.isEmpty() && QFileInfo(LocalPath(contentPath)).isDir();
}

QString ExecutableDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
