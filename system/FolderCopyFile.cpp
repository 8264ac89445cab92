#include "system/FolderCopy.h"

#include "system/FolderEntries.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <unistd.h>

// One file of the folder copy: written beside its place under a temporary name, flushed to
// the disk, and only then renamed into place.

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

TFolderCopy::TStep TFolderCopy::copyFile(int source, const QByteArray &name, int destination, const QString &shown,
                                         const QString &targetShown)
{
    setCurrent(shown);
    const auto readFailure = [&](int error) {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można odczytać pliku %1: %2.").arg(quoted(shown), Cause(error))};
    };
    const auto writeFailure = [&](int error) {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można zapisać pliku %1: %2.").arg(quoted(targetShown), Cause(error))};
    };

    // O_NONBLOCK: a pipe put where the file was must not hold the copy up; it is left out below.
    const TFd in(::openat(source, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.valid())
        return readFailure(errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return readFailure(errno);
    if (!S_ISREG(st.st_mode)) {
        ++m_leftOut;
        return {};
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    bool written = false; // its bytes are counted as done
    const auto skip = [&] {
        ++m_skipped;
        if (!written)
            m_bytesDone += st.st_size;
        m_listener->FileDone();
    };
    const auto folderInTheWay = [&] {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można zapisać pliku %1: w jego miejscu jest folder.").arg(quoted(targetShown))};
    };
    // The name is taken, before the copy or while it was written: true to replace what holds
    // it, else false with the end of this file in ending (a skip, a cancel, a folder there).
    const auto settle = [&](const struct stat &existing, TStep &ending) {
        if (S_ISDIR(existing.st_mode)) {
            ending = folderInTheWay();
            return false;
        }
        TCopyExisting entry;
        entry.Path = name;
        entry.Shown = targetShown;
        entry.KindShown = kindOf(existing.st_mode);
        if (S_ISLNK(existing.st_mode)) {
            entry.What = TCopyExisting::Kind::Link;
            entry.LinkShown = linkTarget(destination, name);
        } else if (!S_ISREG(existing.st_mode)) {
            entry.What = TCopyExisting::Kind::Other;
        }
        TCopyConflict answer = m_always ? *m_always : m_listener->Conflict(entry);
        if (answer == TCopyConflict::ReplaceAll || answer == TCopyConflict::SkipAll) {
            answer = answer == TCopyConflict::ReplaceAll ? TCopyConflict::Replace : TCopyConflict::Skip;
            m_always = answer;
        }
        switch (answer) {
        case TCopyConflict::Skip:
            skip();
            ending = {};
            return false;
        case TCopyConflict::Cancel:
            m_cancelled = true;
            ending = TFailure{TCopyOutcome::Cancelled, {}};
            return false;
        default:
            return true;
        }
    };

    bool replace = false;
    TStep ending;
    struct stat existing {};
    if (statAt(destination, name, existing)) {
        if (!settle(existing, ending))
            return ending;
        replace = true;
    } else if (errno != ENOENT) {
        return writeFailure(errno);
    }

    // Written beside its place under a name of its own, then renamed over it: the entry is
    // replaced, never opened, so a link there is replaced itself and its target stays as it was.
    // Where the file system can, the file is written without any name first, and gets its
    // temporary name only once all of it is on the disk: a program that ends mid-file (its
    // read of the source never came back) leaves nothing behind.
    QByteArray temporary;
    TFd out(::openat(destination, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool nameless = out.valid();
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        temporary = temporaryName();
        out.reset(::openat(destination, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (!out.valid() && errno != EEXIST)
            return writeFailure(errno);
    }
    if (!out.valid())
        return writeFailure(EEXIST);
    const auto dropTemporary = [&] {
        out.reset();
        if (!nameless)
            ::unlinkat(destination, temporary.constData(), 0);
    };

    static thread_local std::vector<char> buffer(kChunk);
    for (;;) {
        if (m_cancelled) {
            dropTemporary();
            return TFailure{TCopyOutcome::Cancelled, {}};
        }
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            dropTemporary();
            return readFailure(error);
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), size_t(n))) {
            const int error = errno;
            dropTemporary();
            return writeFailure(error);
        }
        m_bytesDone += n;
        m_listener->Progress();
    }
    written = true;

    // A copy from a read-only disc stays writable; no setuid, setgid or sticky bit comes along.
    // File systems without permission bits refuse the mode; the data is what counts there.
    ::fchmod(out.get(), (st.st_mode & 0777) | S_IWUSR);
    keepTimes(out.get(), st);
    // A full disk may show only when the data goes out: the file is placed only once it has.
    if (::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        dropTemporary();
        return writeFailure(error);
    }
    if (nameless) {
        // Its name of its own, through the descriptor's entry in /proc (linking the
        // descriptor itself needs a privilege).
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.get());
        bool named = false;
        for (int attempt = 0; attempt < 16 && !named; ++attempt) {
            temporary = temporaryName();
            named = ::linkat(AT_FDCWD, self.constData(), destination, temporary.constData(), AT_SYMLINK_FOLLOW) == 0;
            if (!named && errno != EEXIST) {
                const int error = errno;
                out.reset();
                return writeFailure(error);
            }
        }
        if (!named) {
            out.reset();
            return writeFailure(EEXIST);
        }
    }
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlinkat(destination, temporary.constData(), 0);
        return writeFailure(error);
    }

    for (;;) {
        if (replace) {
            if (::renameat(destination, temporary.constData(), destination, name.constData()) == 0)
                break;
            const int error = errno;
            ::unlinkat(destination, temporary.constData(), 0);
            return error == EISDIR ? folderInTheWay() : writeFailure(error);
        }
        // A name that was free: taken only if it still is.
        int placed = ::renameat2(destination, temporary.constData(), destination, name.constData(), RENAME_NOREPLACE);
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without that rename: a hard link does not replace either; where
            // there are none, the name is checked just before the plain rename.
            if (::linkat(destination, temporary.constData(), destination, name.constData(), 0) == 0) {
                ::unlinkat(destination, temporary.constData(), 0);
                placed = 0;
            } else if (errno != EEXIST) {
                if (statAt(destination, name, existing))
                    errno = EEXIST;
                else if (errno == ENOENT)
                    placed = ::renameat(destination, temporary.constData(), destination, name.constData());
            }
        }
        if (placed == 0)
            break;
        if (errno != EEXIST) {
            const int error = errno;
            ::unlinkat(destination, temporary.constData(), 0);
            return writeFailure(error);
        }
        // Something took the name meanwhile: the same question as before the copy.
        if (!statAt(destination, name, existing))
            continue;
        if (!settle(existing, ending)) {
            ::unlinkat(destination, temporary.constData(), 0);
            return ending;
        }
        replace = true;
    }
    ++m_filesDone;
    m_listener->FileDone();
    return {};
}
