#include "core/Paths.h"

#include "core/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace {

// The entry of a folder that matches a name, exactly or else ignoring letter case; empty
// when there is none.
QString matchIn(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + name))
        return name;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// The local path of a content path (TContentPath::Local).
QString resolve(const QString &contentPath)
{
    if (contentPath.isEmpty() || QFileInfo::exists(contentPath))
        return contentPath;

    // Folders are separated by '/' (the disc's place on this system) and by '\' (paths as
    // the content files write them). A name that really holds a backslash, as a folder of
    // this system may, is kept whole where it exists.
    const bool absolute = contentPath.startsWith(QLatin1Char('/'));
    QString resolved = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    const QStringList parts = contentPath.split(QLatin1Char('/'));
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        const bool whole = part.contains(QLatin1Char('\\')) && matching && QFileInfo::exists(resolved + part);
        const QStringList names = whole ? QStringList{part} : part.split(QLatin1Char('\\'));
        for (qsizetype j = 0; j < names.size(); ++j) {
            const QString &name = names[j];
            QString found = name;
            if (matching && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")) {
                found = matchIn(resolved, name);
                if (found.isEmpty()) {
                    found = name;
                    matching = false;
                }
            }
            resolved += found;
            if (j + 1 < names.size())
                resolved += QLatin1Char('/');
        }
        if (i + 1 < parts.size())
            resolved += QLatin1Char('/');
    }
    return resolved;
}

} // namespace

const QString &TContentPath::Local() const
{
    if (!m_local)
        m_local = resolve(m_text);
    return *m_local;
}

TContentPath DiscPath(const QString &root, const QString &contentPath)
{
    // Names with the separator that follows each ('/' or '\\', none after the last).
    struct Piece
    {
        QStringView name;
        QStringView separator;
    };
    std::vector<Piece> kept;
    bool changed = false;
    const QStringView path(contentPath);
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = start;
        while (end < path.size() && path[end] != QLatin1Char('/') && path[end] != QLatin1Char('\\'))
            ++end;
        const QStringView name = path.mid(start, end - start);
        const QStringView separator = path.mid(end, end < path.size() ? 1 : 0);
        if (name == QLatin1String("..")) {
            if (!kept.empty())
                kept.pop_back();
            changed = true;
        } else if (name == QLatin1String(".")) {
            changed = true;
        } else if (!name.isEmpty() || !separator.isEmpty()) {
            kept.push_back({name, separator});
        }
        start = end + 1;
    }
    if (!changed)
        return TContentPath(root + contentPath);
    QString resolved = root;
    for (const Piece &piece : kept) {
        resolved += piece.name;
        resolved += piece.separator;
    }
    return TContentPath(resolved);
}

TContentPath ExtractFileDir(const TContentPath &path)
{
    return TContentPath(ExtractFileDir(path.Text()));
}

bool FileExists(const TContentPath &path)
{
    return QFileInfo(path.Local()).isFile();
}

bool DirectoryExists(const TContentPath &path)
{
    return !path.IsEmpty() && QFileInfo(path.Local()).isDir();
}

bool IsDynamicLoaderName(const QString &fileName)
{
    // Every program start asks this of its own name; the pattern (whose compiler alone
    // takes half a megabyte of memory) is needed only for a name that could be the loader's.
    if (!fileName.startsWith(u"ld"))
        return false;
    static const QRegularExpression loader(QStringLiteral("^ld(-linux[-_a-z0-9]*|64|-[0-9.]+)?\\.so(\\.[0-9]+)*$"));
    return loader.match(fileName).hasMatch();
}

namespace {

// The file name of a process image as the kernel records it. A copy of the loader in memory
// (a packed disc's launcher starts one where the disc's files have no execute permission)
// is "/memfd:NAME (deleted)".
QString imageFileName(const QString &processImage)
{
    QString name = QFileInfo(processImage).fileName();
    if (name.endsWith(QLatin1String(" (deleted)")))
        name.chop(10);
    if (name.startsWith(QLatin1String("memfd:")))
        name.remove(0, 6);
    return name;
}

// The kernel's record of this process's image, as it names it: a file that is gone, or one in
// memory, keeps its name.
QString processImage()
{
    const QString link = QStringLiteral("/proc/self/exe");
    const QString canonical = QFileInfo(link).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(link).symLinkTarget() : canonical;
}

} // namespace

QString ProgramPath(const QString &processImage, const QString &argv0)
{
    if (!IsDynamicLoaderName(imageFileName(processImage)) || argv0.isEmpty())
        return processImage;
    const QFileInfo program(argv0);
    const QString canonical = program.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(program.absoluteFilePath()) : canonical;
}

namespace {
QString g_argv0;
}

void RememberProgramArgument(const char *argv0)
{
    g_argv0 = argv0 ? QFile::decodeName(argv0) : QString();
}

QString RunningLoader()
{
    return IsDynamicLoaderName(imageFileName(processImage())) ? QStringLiteral("/proc/self/exe") : QString();
}

QString ExecutableDir()
{
    const QString image = processImage();
    QString argv0 = g_argv0;
    if (QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty())
        argv0 = QCoreApplication::arguments().constFirst();
    const QString program = ProgramPath(image, argv0);
    QString dir = program.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(program).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString SupportDir()
{
    return ExecutableDir() + QLatin1String(kSupportFolder) + QLatin1Char('/');
}

QString DiscRootDir(const QString &asked)
{
    if (asked.isEmpty())
        return ExecutableDir();
    QString dir = QDir(asked).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
