/*
 * Makes a starting disc from the template built into the tool as resources. A path that is a file
 * or a folder holding anything is refused before anything is written. Otherwise the folder is
 * made, every template file is copied in sorted order, the .sh files are marked runnable, and each
 * content part is built from its just-written source into the data folder. A Written object
 * records every file and folder it creates, so that a failure takes back exactly those and nothing
 * else.
 */
#include "author/NewDisc.h"

#include "author/Problems.h"
#include "author/Sources.h"
#include "content/ContentFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// The template built into the tool (author/new-disc and the sample disc's files, see
// author/CMakeLists.txt), so that new works from any folder.
const char kTemplate[] = ":/vornelle-disc/new";

// What new wrote, taken back in reverse when it cannot finish: only its own files and the
// folders it made, so that a folder someone filled meanwhile keeps what is not ours.
class Written
{
public:
    // Walks up from the cleaned path to the first ancestor that exists, prepending each missing
    // one so they are made parent first. For out/a/b with only out present, missing is [out/a,
    // out/a/b]. Only the folders made here are recorded, so takeBack never removes one that was
    // already there.
    bool mkpath(const QString &dir)
    {
        QStringList missing;
        for (QString d = QDir::cleanPath(dir); !QFileInfo::exists(d); d = QFileInfo(d).path())
            missing.prepend(d);
        for (const QString &d : missing) {
            if (!QDir().mkdir(d))
                return false;
            m_dirs << d;
        }
        return true;
    }
    bool write(const QString &path, const QByteArray &bytes, QString &why)
    {
        if (!mkpath(QFileInfo(path).path())) {
            why = QStringLiteral("cannot make its folder");
            return false;
        }
        QFile f(path);
        // NewOnly makes open fail on a file that already exists, so nothing there is ever
        // overwritten.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            why = f.errorString();
            return false;
        }
        // The file is recorded as soon as it exists, before it is written, so a partly written
        // file is taken back too.
        m_files << path;
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            why = f.errorString();
            return false;
        }
        return true;
    }
    // Files go first so that the folders are emptied. Folders then go in reverse order of making,
    // so an inner one goes before its parent. rmdir fails on a folder that still holds something
    // not ours, and that folder stays.
    void takeBack() const
    {
        for (const QString &f : m_files)
            QFile::remove(f);
        for (auto d = m_dirs.crbegin(); d != m_dirs.crend(); ++d)
            QDir().rmdir(*d);
    }
    int files() const { return int(m_files.size()); }

private:
    QStringList m_files;
    QStringList m_dirs;
};

} // namespace

// files is reset first, so it reads zero after any failure.
bool MakeNewDisc(const QString &folder, TProblems &problems, int &files)
{
    files = 0;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        problems.Error(folder, 0, QStringLiteral("is not a folder: nothing was written"));
        return false;
    }
    // Hidden and System count, so a folder holding only dotfiles is still not empty.
    if (info.isDir() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        problems.Error(folder, 0, QStringLiteral("is not empty: new makes a disc only in a new or empty folder, and wrote nothing"));
        return false;
    }
    Written written;
    // A folder that already existed empty is not recorded, so a failure leaves it in place.
    if (!written.mkpath(folder)) {
        problems.Error(folder, 0, QStringLiteral("cannot make the folder"));
        return false;
    }
    const QDir root(folder);
    const QString base = QLatin1String(kTemplate) + QLatin1Char('/');
    QStringList names;
    for (QDirIterator it(QLatin1String(kTemplate), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        names << it.next().mid(base.size());
    // Sorting makes the write order, and so which file fails first, independent of the resource
    // iteration order.
    std::sort(names.begin(), names.end());
    // Reports once, takes back everything written so far and gives false, so each step can return
    // it directly.
    auto fail = [&](const QString &path, const QString &why) {
        problems.Error(path, 0, QStringLiteral("%1: nothing of the new disc was kept").arg(why));
        written.takeBack();
        return false;
    };
    for (const QString &name : names) {
        QFile in(base + name);
        if (!in.open(QIODevice::ReadOnly))
            return fail(root.filePath(name), QStringLiteral("cannot be read from the tool: %1").arg(in.errorString()));
        const QString path = root.filePath(name);
        QString why;
        if (!written.write(path, in.readAll(), why))
            return fail(path, QStringLiteral("cannot be written: %1").arg(why));
        // Resources keep no modes: the scripts the items run get theirs here.
        if (name.endsWith(QLatin1String(".sh")))
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    // The content files, built from the sources just written, as build would.
    for (const TContentPart &part : kContentParts) {
        const QString sourcePath = root.filePath(QStringLiteral("src/") + QLatin1String(part.source));
        QFile in(sourcePath);
        QByteArray binary;
        // An unreadable source and a failed build both end here; BuildContent is handed the same
        // problems.
        if (!in.open(QIODevice::ReadOnly) || !BuildContent(part.kind, in.readAll(), sourcePath, binary, problems))
            return fail(sourcePath, QStringLiteral("does not build"));
        const QString path = root.filePath(QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(part.content));
        QString why;
        if (!written.write(path, binary, why))
            return fail(path, QStringLiteral("cannot be written: %1").arg(why));
    }
    files = written.files();
    return true;
}
