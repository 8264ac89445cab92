#include "system/FolderCopy.h"
#include "system/FolderCopy_p.h"

#include "system/FolderEntries.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <unistd.h>

// One file of the folder copy (TFolderCopy::TFileCopy, FolderCopy_p.h): written beside its
// place, flushed to the disk, and only then renamed into place.

using namespace FolderEntries;

namespace {

constexpr size_t kChunk = 1 << 20;

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

QByteArray temporaryName()
{
    return ".vnl-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

} // namespace

TFolderCopy::TFileCopy::TFileCopy(TFolderCopy &copy, int source, const QByteArray &name, int destination,
                                  const QString &shown, const QString &targetShown)
    : m_copy(copy)
    , m_source(source)
    , m_name(name)
    , m_destination(destination)
    , m_shown(shown)
    , m_targetShown(targetShown)
{
}

TFolderCopy::TFailure TFolderCopy::TFileCopy::readFailure(int error) const
{
    return failed(TCopyFailure::Kind::ReadFile, m_shown, error);
}

TFolderCopy::TFailure TFolderCopy::TFileCopy::writeFailure(int error) const
{
    return failed(TCopyFailure::Kind::WriteFile, m_targetShown, error);
}

TFolderCopy::TStep TFolderCopy::TFileCopy::Run()
{
    m_copy.setCurrent(m_shown);
    if (TStep step = open())
        return step;
    if (!S_ISREG(m_st.st_mode)) {
        ++m_copy.m_leftOut;
        return {};
    }
    struct stat existing {};
    if (statAt(m_destination, m_name, existing)) {
        TStep ending;
        if (!settle(existing, ending))
            return ending;
        m_replace = true;
    } else if (errno != ENOENT) {
        return writeFailure(errno);
    }
    if (TStep step = create())
        return step;
    if (TStep step = write())
        return step;
    if (TStep step = seal())
        return step;
    return place();
}

TFolderCopy::TStep TFolderCopy::TFileCopy::open()
{
    // O_NONBLOCK: a pipe put where the file was must not hold the copy up; it is left out.
    m_in.reset(::openat(m_source, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!m_in.valid())
        return readFailure(errno);
    if (::fstat(m_in.get(), &m_st) != 0)
        return readFailure(errno);
    if (S_ISREG(m_st.st_mode))
        ::fcntl(m_in.get(), F_SETFL, ::fcntl(m_in.get(), F_GETFL) & ~O_NONBLOCK);
    return {};
}

void TFolderCopy::TFileCopy::skip()
{
    ++m_copy.m_skipped;
    if (!m_written)
        m_copy.m_bytesDone += m_st.st_size;
    m_copy.m_listener->FileDone();
}

bool TFolderCopy::TFileCopy::settle(const struct stat &existing, TStep &ending)
{
    if (S_ISDIR(existing.st_mode)) {
        ending = failed(TCopyFailure::Kind::FolderAsFile, m_targetShown);
        return false;
    }
    TCopyExisting entry;
    entry.Path = m_name;
    entry.Shown = m_targetShown;
    entry.KindShown = kindOf(existing.st_mode);
    if (S_ISLNK(existing.st_mode)) {
        entry.What = TCopyExisting::Kind::Link;
        entry.LinkShown = linkTarget(m_destination, m_name);
    } else if (!S_ISREG(existing.st_mode)) {
        entry.What = TCopyExisting::Kind::Other;
    }
    TCopyConflict answer = m_copy.m_always ? *m_copy.m_always : m_copy.m_listener->Conflict(entry);
    if (answer == TCopyConflict::ReplaceAll || answer == TCopyConflict::SkipAll) {
        answer = answer == TCopyConflict::ReplaceAll ? TCopyConflict::Replace : TCopyConflict::Skip;
        m_copy.m_always = answer;
    }
    switch (answer) {
    case TCopyConflict::Skip:
        skip();
        ending = {};
        return false;
    case TCopyConflict::Cancel:
        m_copy.m_cancelled = true;
        ending = TFailure{TCopyOutcome::Cancelled, {}};
        return false;
    default:
        return true;
    }
}

// Written beside its place, then renamed over it: the entry is replaced, never opened, so a
// link there is replaced itself and its target stays as it was. Where the file system can, the
// file is written without any name first, and gets its temporary name only once all of it is
// on the disk: a program that ends mid-file (its read of the source never came back) leaves
// nothing behind.
TFolderCopy::TStep TFolderCopy::TFileCopy::create()
{
    m_out.reset(::openat(m_destination, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    m_nameless = m_out.valid();
    for (int attempt = 0; attempt < 16 && !m_out.valid(); ++attempt) {
        const QByteArray candidate = temporaryName();
        m_out.reset(::openat(m_destination, candidate.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m_out.valid())
            m_temporary = candidate;
        else if (errno != EEXIST)
            return writeFailure(errno);
    }
    if (!m_out.valid())
        return writeFailure(EEXIST);
    return {};
}

TFolderCopy::TStep TFolderCopy::TFileCopy::write()
{
    std::vector<char> &buffer = m_copy.m_buffer;
    if (buffer.empty())
        buffer.resize(kChunk);
    for (;;) {
        if (m_copy.m_cancelled)
            return abandon(TFailure{TCopyOutcome::Cancelled, {}});
        const ssize_t n = ::read(m_in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(readFailure(errno));
        }
        if (n == 0)
            break;
        if (!writeAll(m_out.get(), buffer.data(), size_t(n)))
            return abandon(writeFailure(errno));
        m_copy.m_bytesDone += n;
        m_copy.m_listener->Progress();
    }
    m_written = true;
    return {};
}

TFolderCopy::TStep TFolderCopy::TFileCopy::seal()
{
    // A copy from a read-only disc stays writable; no setuid, setgid or sticky bit comes along.
    // File systems without permission bits refuse the mode; the data is what counts there.
    ::fchmod(m_out.get(), (m_st.st_mode & 0777) | S_IWUSR);
    keepTimes(m_out.get(), m_st);
    // A full disk may show only when the data goes out: the file is placed only once it has.
    if (::fsync(m_out.get()) != 0 && errno != EINVAL && errno != EROFS)
        return abandon(writeFailure(errno));
    if (m_nameless) {
        // Its name of its own, through the descriptor's entry in /proc (linking the
        // descriptor itself needs a privilege).
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_out.get());
        for (int attempt = 0; attempt < 16 && m_temporary.isEmpty(); ++attempt) {
            const QByteArray candidate = temporaryName();
            if (::linkat(AT_FDCWD, self.constData(), m_destination, candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
                m_temporary = candidate;
            else if (errno != EEXIST)
                return abandon(writeFailure(errno));
        }
        if (m_temporary.isEmpty())
            return abandon(writeFailure(EEXIST));
    }
    if (::close(m_out.release()) != 0)
        return abandon(writeFailure(errno));
    return {};
}

TFolderCopy::TStep TFolderCopy::TFileCopy::place()
{
    const QByteArray &temporary = m_temporary;
    for (;;) {
        if (m_replace) {
            if (::renameat(m_destination, temporary.constData(), m_destination, m_name.constData()) == 0)
                break;
            const int error = errno;
            return abandon(error == EISDIR ? failed(TCopyFailure::Kind::FolderAsFile, m_targetShown)
                                           : writeFailure(error));
        }
        // A name that was free: taken only if it still is.
        int placed = ::renameat2(m_destination, temporary.constData(), m_destination, m_name.constData(),
                                 RENAME_NOREPLACE);
        struct stat existing {};
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without that rename: a hard link does not replace either; where
            // there are none, the name is checked just before the plain rename.
            if (::linkat(m_destination, temporary.constData(), m_destination, m_name.constData(), 0) == 0) {
                ::unlinkat(m_destination, temporary.constData(), 0);
                placed = 0;
            } else if (errno != EEXIST) {
                if (statAt(m_destination, m_name, existing))
                    errno = EEXIST;
                else if (errno == ENOENT)
                    placed = ::renameat(m_destination, temporary.constData(), m_destination, m_name.constData());
            }
        }
        if (placed == 0)
            break;
        if (errno != EEXIST)
            return abandon(writeFailure(errno));
        // Something took the name meanwhile: the same question as before the copy.
        if (!statAt(m_destination, m_name, existing))
            continue;
        TStep ending;
        if (!settle(existing, ending))
            return abandon(ending);
        m_replace = true;
    }
    m_temporary.clear();
    ++m_copy.m_filesDone;
    m_copy.m_listener->FileDone();
    return {};
}

TFolderCopy::TStep TFolderCopy::TFileCopy::abandon(TStep ending)
{
    m_out.reset();
    if (!m_temporary.isEmpty())
        ::unlinkat(m_destination, m_temporary.constData(), 0);
    m_temporary.clear();
    return ending;
}
