/*
 * Run checks the source's name, opens both folders, then count walks the source once to total its
 * files and bytes and to collect the device and inode of every source folder and of each
 * destination folder the copy would enter; one pair in both sets refuses the copy before anything
 * is written. copyInto and copyFolder then recurse, entering or making each destination folder
 * through enterFolder, which checks it against the source set again, and handing regular files to
 * TFileCopy. Each step returns an empty TStep to go on or a TFailure that unwinds to finish, which
 * fills the result from the counters.
 */
#include "system/FolderCopy.h"
#include "system/FolderCopy_p.h"

#include "system/FolderEntries.h"

#include <QMutexLocker>

#include <cerrno>
#include <vector>

#include <unistd.h>

// The walk of the folder copy: the count before it, the checks that keep it out of its own
// source, and the folders it enters. The files themselves are written in FolderCopyFile.cpp.

using namespace FolderEntries;

TFolderCopy::TFolderCopy(QByteArray source, QByteArray destination)
    : m_source(std::move(source))
    , m_destination(std::move(destination))
{
}

// Run sets the current path while the progress display reads it from another thread, hence the
// lock.
QString TFolderCopy::Current() const
{
    QMutexLocker lock(&m_currentLock);
    return m_current;
}

void TFolderCopy::setCurrent(const QString &shown)
{
    QMutexLocker lock(&m_currentLock);
    m_current = shown;
}

QString TFolderCopy::Target() const
{
    QByteArray source = m_source;
    // Trailing slashes go but a lone "/" stays: "/media/disc/" gives "disc" and destination/disc;
    // "/" gives an empty name and the destination itself.
    while (source.size() > 1 && source.endsWith('/'))
        source.chop(1);
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QString destinationShown = shownPath(m_destination);
    return name.isEmpty() ? destinationShown : joined(destinationShown, name);
}

TFolderCopy::TFailure TFolderCopy::failed(TCopyFailure::Kind what, const QString &path, int error)
{
    return TFailure{TCopyOutcome::Failed, TCopyFailure(what, path, error)};
}

TCopyResult TFolderCopy::Run(TCopyListener &listener)
{
    // Valid only during Run; finish clears it again.
    m_listener = &listener;
    TCopyResult result;

    QByteArray source = m_source;
    while (source.size() > 1 && source.endsWith('/'))
        source.chop(1);
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QString sourceShown = shownPath(source);
    const QString destinationShown = shownPath(m_destination);
    result.Target = Target();

    // An empty step means the walk ran to its end: Done.
    const auto finish = [&](const TStep &step) {
        result.FilesCopied = m_filesDone;
        result.FilesSkipped = m_skipped;
        result.FilesTotal = m_filesTotal;
        result.LeftOut = m_leftOut;
        result.Outcome = step ? step->Outcome : TCopyOutcome::Done;
        result.Error = step && step->Failure ? Sentence(*step->Failure) : QString();
        setCurrent(QString());
        m_listener = nullptr;
        return result;
    };
    const auto refuse = [&](TCopyFailure why) { return finish(TFailure{TCopyOutcome::Refused, std::move(why)}); };
    using Kind = TCopyFailure::Kind;

    // These would put the copy on the destination itself or its parent.
    if (name.isEmpty() || name == "." || name == "..")
        return refuse(TCopyFailure(Kind::Unnamed, sourceShown));
    const TFd from(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.valid())
        return refuse(TCopyFailure(Kind::ReadFolder, sourceShown, errno));
    const TFd into(::open(m_destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!into.valid())
        return refuse(TCopyFailure(Kind::OpenFolder, destinationShown, errno));

    // The folder of an earlier copy is merged with; anything else of that name stays.
    TFd target;
    struct stat st {};
    // A folder of that name from an earlier copy is opened so that count also records the
    // destination folders it holds.
    if (statAt(into.get(), name, st)) {
        if (!S_ISDIR(st.st_mode))
            return refuse(TCopyFailure(Kind::NameTaken, destinationShown, 0, ShownName(name), st.st_mode));
        target.reset(::openat(into.get(), name.constData(), kFolderFlags));
        if (!target.valid())
            return refuse(TCopyFailure(Kind::OpenFolder, result.Target, errno));
    } else if (errno != ENOENT) {
        return refuse(TCopyFailure(Kind::OpenFolder, result.Target, errno));
    }

    // Every folder of the source, and every folder of the destination that the copy would
    // enter: one shared folder means the copy would write into its own source.
    if (::fstat(into.get(), &st) == 0)
        m_destinationFolders.insert({st.st_dev, st.st_ino});
    // Target is -1 when nothing of that name exists yet, so count records no destination folders
    // below.
    if (TStep step = count(from.get(), target.get(), sourceShown))
        return finish(step);
    for (const TId &id : m_destinationFolders) {
        if (m_sourceFolders.count(id))
            return refuse(TCopyFailure(Kind::IntoItself, sourceShown, 0, destinationShown));
    }
    // Set only after the totals are final, so the display never shows partial ones.
    m_counted = true;
    // Closed here; copyInto opens the folder again through enterFolder, which checks it once more.
    target.reset();
    return finish(copyInto(from.get(), into.get(), name, sourceShown, result.Target));
}

// Entries that cannot be looked at or opened are passed over, leaving the error to the copy. It
// descends on the destination side only where a folder of the same name exists, since only those
// are entered rather than made.
TFolderCopy::TStep TFolderCopy::count(int source, int destination, const QString &shown)
{
    struct stat st {};
    if (::fstat(source, &st) == 0)
        m_sourceFolders.insert({st.st_dev, st.st_ino});
    if (destination >= 0 && ::fstat(destination, &st) == 0)
        m_destinationFolders.insert({st.st_dev, st.st_ino});
    std::vector<QByteArray> names;
    if (!readNames(source, names))
        return failed(TCopyFailure::Kind::ReadFolder, shown, errno);
    for (const QByteArray &name : names) {
        if (m_cancelled)
            return TFailure{TCopyOutcome::Cancelled, {}};
        if (!statAt(source, name, st))
            continue; // the copy itself will say what is wrong with it
        if (S_ISREG(st.st_mode)) {
            ++m_filesTotal;
            m_bytesTotal += st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            const TFd child(::openat(source, name.constData(), kFolderFlags));
            if (!child.valid())
                continue;
            TFd parallel;
            struct stat there {};
            if (destination >= 0 && statAt(destination, name, there) && S_ISDIR(there.st_mode))
                parallel.reset(::openat(destination, name.constData(), kFolderFlags));
            if (TStep step = count(child.get(), parallel.get(), joined(shown, name)))
                return step;
        }
    }
    return {};
}

// Catches a folder that is one of the source's though the count did not see it, such as one made
// or put in place after the count.
TFolderCopy::TStep TFolderCopy::checkNotSource(int fd, const QString &shown) const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(TCopyFailure::Kind::OpenFolder, shown, errno);
    if (m_sourceFolders.count({st.st_dev, st.st_ino}))
        return failed(TCopyFailure::Kind::PartOfSource, shown);
    return {};
}

TFolderCopy::TStep TFolderCopy::enterFolder(int destination, const QByteArray &name, const QString &shown, int &fd,
                                            bool &created)
{
    using Kind = TCopyFailure::Kind;
    // Reset first so the caller finds no descriptor on any failure.
    fd = -1;
    created = false;
    struct stat st {};
    // A link is refused rather than followed; a missing name is made; EEXIST from mkdirat means it
    // appeared meanwhile and is opened as found.
    if (statAt(destination, name, st)) {
        if (S_ISLNK(st.st_mode))
            return TFailure{TCopyOutcome::Failed,
                            TCopyFailure(Kind::LinkAsFolder, shown, 0, linkTarget(destination, name))};
        if (!S_ISDIR(st.st_mode))
            return TFailure{TCopyOutcome::Failed, TCopyFailure(Kind::OtherAsFolder, shown, 0, {}, st.st_mode)};
    } else if (errno != ENOENT) {
        return failed(Kind::OpenFolder, shown, errno);
    } else if (::mkdirat(destination, name.constData(), 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        return failed(Kind::MakeFolder, shown, errno);
    }
    TFd opened(::openat(destination, name.constData(), kFolderFlags));
    if (!opened.valid())
        return failed(Kind::OpenFolder, shown, errno);
    if (TStep step = checkNotSource(opened.get(), shown))
        return step;
    // The caller owns the descriptor from here; copyInto wraps it in a TFd.
    fd = opened.release();
    return {};
}

TFolderCopy::TStep TFolderCopy::copyInto(int source, int destination, const QByteArray &name, const QString &shown,
                                         const QString &targetShown)
{
    int fd = -1;
    bool created = false;
    if (TStep step = enterFolder(destination, name, targetShown, fd, created))
        return step;
    const TFd inner(fd);
    if (TStep step = copyFolder(source, inner.get(), shown, targetShown))
        return step;
    // A folder that the copy made gets the source's times once everything is in it.
    struct stat st {};
    // Set after the children, since writing entries into a folder changes its modification time.
    if (created && ::fstat(source, &st) == 0)
        keepTimes(inner.get(), st);
    return {};
}

TFolderCopy::TStep TFolderCopy::copyFolder(int source, int destination, const QString &shown,
                                           const QString &targetShown)
{
    std::vector<QByteArray> names;
    if (!readNames(source, names))
        return failed(TCopyFailure::Kind::ReadFolder, shown, errno);
    for (const QByteArray &name : names) {
        if (m_cancelled)
            return TFailure{TCopyOutcome::Cancelled, {}};
        const QString from = joined(shown, name);
        const QString to = joined(targetShown, name);
        struct stat st {};
        // Unlike the count, an entry that cannot be looked at stops the copy.
        if (!statAt(source, name, st))
            return failed(TCopyFailure::Kind::ReadEntry, from, errno);
        if (S_ISDIR(st.st_mode)) {
            const TFd child(::openat(source, name.constData(), kFolderFlags));
            if (!child.valid())
                return failed(TCopyFailure::Kind::ReadFolder, from, errno);
            if (TStep step = copyInto(child.get(), destination, name, from, to))
                return step;
        } else if (S_ISREG(st.st_mode)) {
            // One TFileCopy per file; all of them share the copy's m_buffer.
            if (TStep step = TFileCopy(*this, source, name, destination, from, to).Run())
                return step;
        } else {
            ++m_leftOut; // links and special files stay behind (see the header)
        }
    }
    return {};
}

