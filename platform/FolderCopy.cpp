/*
 * Copies one source folder, by name, into a destination folder, working through descriptors opened
 * relative to their parent folders, with O_NOFOLLOW below the top, so that no symbolic link inside
 * the tree is followed. Run first walks the whole tree in count, totalling regular files and bytes
 * and collecting the device and inode of every source folder and of every destination folder the
 * copy would enter; if the two sets share one, the copy is refused. copyFolder then walks the same
 * sorted names again, entering or creating folders and handing regular files to copyFile, which
 * writes a temporary file and renames it into place. Name clashes are put to the listener,
 * progress is reported per chunk and per file, and links and special files are only counted in
 * m_leftOut.
 */
#include "platform/FolderCopy.h"

#include "platform/Ansi.h"

#include <QByteArrayList>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read buffer size, 1 << 20 = 1048576 bytes: each chunk is one read, one full write and one
// Progress call.
constexpr size_t kChunk = 1 << 20;
// O_NOFOLLOW makes opening a symbolic link fail, so no folder inside the tree is entered through a
// link; Run opens the top source and destination without it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A file descriptor that closes itself.
class TFd
{
public:
    TFd() = default;
    explicit TFd(int fd)
        : m_fd(fd)
    {
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() { reset(); }
    // Closes the held descriptor before taking the new one; -1 means none, so reset() alone just
    // closes.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor over, for a close whose result counts.
    int release() { return std::exchange(m_fd, -1); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QString quoted(const QString &shown)
{
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// Adds a slash only when the folder does not end in one: "/a" or "/a/" with "b" both give "/a/b".
// The name is decoded for display only.
QString joined(const QString &folder, const QByteArray &name)
{
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
           + TFolderCopy::ShownName(name);
}

// Decodes each slash-separated part on its own, so one part that is not UTF-8 falls back to
// Windows-1250 without changing how the others are shown.
QString shownPath(const QByteArray &path)
{
    QStringList parts;
    for (const QByteArray &part : path.split('/'))
        parts << TFolderCopy::ShownName(part);
    return parts.join(QLatin1Char('/'));
}

// The names in a folder, "." and ".." left out; sorted, so that a copy goes the same way
// each time. Returns false with errno set when the folder cannot be read.
bool readNames(int folder, std::vector<QByteArray> &names)
{
    names.clear();
    // fdopendir takes over the descriptor it is given and closedir closes it; a duplicate keeps
    // the caller's folder descriptor open.
    const int fd = ::dup(folder);
    if (fd < 0)
        return false;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        // close may change errno, so the fdopendir error is kept and put back for the caller's
        // Cause.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // The copy shares its position with the folder's descriptor, which may have been read.
    ::rewinddir(d);
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared before each
        // call, tells them apart.
        errno = 0;
        const dirent *e = ::readdir(d);
        if (!e)
            break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    const int error = errno;
    ::closedir(d);
    errno = error;
    if (error != 0)
        return false;
    // Byte-wise order, independent of what order the file system returns.
    std::sort(names.begin(), names.end());
    return true;
}

bool statAt(int folder, const QByteArray &name, struct stat &st)
{
    // AT_SYMLINK_NOFOLLOW reports a link as a link, never as its target.
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString linkTarget(int folder, const QByteArray &name)
{
    // readlinkat does not add a terminator and cuts silently at the buffer size; only the n bytes
    // it returns are used.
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

// write may take fewer bytes than asked; the loop advances past them and retries on EINTR. Any
// other failure returns false with errno set; a size of 0 returns true at once.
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
    // 64 random bits in hex between a leading dot and ".tmp"; a clash is handled by copyFile's
    // O_EXCL retries.
    return ".vnl-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

} // namespace

// Paths are raw bytes, used as given for system calls; they are decoded only for messages.
TFolderCopy::TFolderCopy(QByteArray source, QByteArray destination)
    : m_source(std::move(source))
    , m_destination(std::move(destination))
{
}

QString TFolderCopy::Current() const
{
    // The lock pairs with setCurrent, so a caller reading Current while Run is updating it gets
    // one whole string.
    QMutexLocker lock(&m_currentLock);
    return m_current;
}

void TFolderCopy::setCurrent(const QString &shown)
{
    QMutexLocker lock(&m_currentLock);
    m_current = shown;
}

QString TFolderCopy::ShownName(const QByteArray &name)
{
    // A stateless decoder carries nothing over between calls; a name that is not valid UTF-8 is
    // shown as Windows-1250 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    return utf8.hasError() ? FromAnsi(name) : text;
}

QString TFolderCopy::Cause(int error)
{
    // Polish phrases for the errors a copy commonly meets; any other value becomes the system's
    // own text plus its number, for example an unlisted code 71 gives "... (błąd 71)".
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

TCopyResult TFolderCopy::Run(TCopyListener &listener)
{
    // Held only while Run lasts; finish clears it on every return.
    m_listener = &listener;
    TCopyResult result;

    QByteArray source = m_source;
    // Trailing slashes go but a lone "/" stays: "/media/disc/" becomes "/media/disc", name "disc";
    // "/" keeps an empty name and is refused below.
    while (source.size() > 1 && source.endsWith('/'))
        source.chop(1);
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QString sourceShown = shownPath(source);
    const QString destinationShown = shownPath(m_destination);
    // Where the copy lands, for example destination "/home/u" and name "disc" give "/home/u/disc".
    result.Target = name.isEmpty() ? destinationShown : joined(destinationShown, name);

    // Every return of Run goes through here, so the result's counters, outcome and error are
    // filled on success, refusal, failure and cancel alike. An empty step means Done.
    const auto finish = [&](const TStep &step) {
        result.FilesCopied = m_filesDone;
        result.FilesSkipped = m_skipped;
        result.FilesTotal = m_filesTotal;
        result.LeftOut = m_leftOut;
        result.Outcome = step ? step->Outcome : TCopyOutcome::Done;
        result.Error = step ? step->Error : QString();
        setCurrent(QString());
        m_listener = nullptr;
        return result;
    };
    const auto refuse = [&](const QString &why) { return finish(TFailure{TCopyOutcome::Refused, why}); };

    // "." or ".." would make the target the destination itself or its parent.
    if (name.isEmpty() || name == "." || name == "..")
        return refuse(QStringLiteral("Folder %1 nie ma nazwy, pod którą mógłby trafić do folderu docelowego.")
                          .arg(quoted(sourceShown)));
    // Opened without O_NOFOLLOW, so the source given may itself be a link to a folder; only what
    // lies inside is held to not following links.
    const TFd from(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.valid())
        return refuse(QStringLiteral("Nie można odczytać folderu %1: %2.").arg(quoted(sourceShown), Cause(errno)));
    const TFd into(::open(m_destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!into.valid())
        return refuse(QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(destinationShown), Cause(errno)));

    // The folder of an earlier copy is merged with; anything else of that name stays.
    TFd target;
    struct stat st {};
    // statAt does not follow links, so a link with that name counts as not a folder and is
    // refused. A failure other than ENOENT is refused too; ENOENT leaves target invalid so it is
    // created later.
    if (statAt(into.get(), name, st)) {
        if (!S_ISDIR(st.st_mode))
            return refuse(QStringLiteral("W folderze %1 jest już %2 o nazwie %3; kopia folderu nie może go zastąpić.")
                              .arg(quoted(destinationShown), kindOf(st.st_mode), quoted(ShownName(name))));
        target.reset(::openat(into.get(), name.constData(), kFolderFlags));
        if (!target.valid())
            return refuse(QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(result.Target), Cause(errno)));
    } else if (errno != ENOENT) {
        return refuse(QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(result.Target), Cause(errno)));
    }

    // Every folder of the source, and every folder of the destination that the copy would
    // enter: one shared folder means the copy would write into its own source.
    if (::fstat(into.get(), &st) == 0)
        m_destinationFolders.insert({st.st_dev, st.st_ino});
    // With no target yet the destination descriptor is -1, and count records no destination
    // folders below it.
    if (TStep step = count(from.get(), target.get(), sourceShown))
        return finish(step);
    // For example, copying /a into /a/b: /a/b is recorded as a destination folder and also reached
    // as a source subfolder, so the copy is refused before anything is written.
    for (const TId &id : m_destinationFolders) {
        if (m_sourceFolders.count(id))
            return refuse(QStringLiteral("Nie można skopiować folderu %1 do niego samego ani do jego podfolderu: "
                                         "folder %2 jest nim lub leży w nim (także przez dowiązanie lub "
                                         "zamontowanie).")
                              .arg(quoted(sourceShown), quoted(destinationShown)));
    }
    // Set only after counting and the self-copy check have both passed.
    m_counted = true;

    bool created = false;
    // A missing target is created through enterFolder; an existing one gets the same check against
    // the source's folders that enterFolder gives a created one.
    if (!target.valid()) {
        int fd = -1;
        if (TStep step = enterFolder(into.get(), name, result.Target, fd, created))
            return finish(step);
        target.reset(fd);
    } else if (TStep step = checkNotSource(target.get(), result.Target)) {
        return finish(step);
    }
    TStep step = copyFolder(from.get(), target.get(), sourceShown, result.Target);
    // Times go only to a folder the copy created, so a merged folder keeps its own; they are set
    // after its contents, since writing entries changes a folder's modification time.
    if (created && ::fstat(from.get(), &st) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(target.get(), times);
    }
    return finish(step);
}

// Recursive pass before any writing. Alongside each source folder it opens the destination folder
// of the same name, only where that is a real folder, so every existing folder the copy would
// enter is recorded.
TFolderCopy::TStep TFolderCopy::count(int source, int destination, const QString &shown)
{
    struct stat st {};
    if (::fstat(source, &st) == 0)
        m_sourceFolders.insert({st.st_dev, st.st_ino});
    // A negative destination means no matching folder exists at this level.
    if (destination >= 0 && ::fstat(destination, &st) == 0)
        m_destinationFolders.insert({st.st_dev, st.st_ino});
    std::vector<QByteArray> names;
    if (!readNames(source, names))
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można odczytać folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    for (const QByteArray &name : names) {
        if (m_cancelled)
            return TFailure{TCopyOutcome::Cancelled, {}};
        // Entries that cannot be examined or opened are not counted; copyFolder meets them again
        // and reports the error.
        if (!statAt(source, name, st))
            continue; // the copy itself will say what is wrong with it
        // Only regular files reach the totals; links, seen as links by statAt, are not counted.
        if (S_ISREG(st.st_mode)) {
            ++m_filesTotal;
            m_bytesTotal += st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            const TFd child(::openat(source, name.constData(), kFolderFlags));
            if (!child.valid())
                continue;
            TFd parallel;
            struct stat there {};
            // The no-follow stat and open keep a link in the destination from being taken as a
            // folder the copy enters.
            if (destination >= 0 && statAt(destination, name, there) && S_ISDIR(there.st_mode))
                parallel.reset(::openat(destination, name.constData(), kFolderFlags));
            if (TStep step = count(child.get(), parallel.get(), joined(shown, name)))
                return step;
        }
    }
    return {};
}

TFolderCopy::TStep TFolderCopy::checkNotSource(int fd, const QString &shown) const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    // The descriptor's device and inode are compared, so a source folder reached under another
    // path, through a mount for example, is still recognised.
    if (m_sourceFolders.count({st.st_dev, st.st_ino}))
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Folder %1 jest częścią kopiowanego folderu; kopiowanie zatrzymano, "
                                       "aby go nie zmienić.")
                            .arg(quoted(shown))};
    return {};
}

TFolderCopy::TStep TFolderCopy::enterFolder(int destination, const QByteArray &name, const QString &shown, int &fd,
                                            bool &created)
{
    // The outputs are reset first so that a failure leaves no descriptor for the caller to close.
    fd = -1;
    created = false;
    struct stat st {};
    if (statAt(destination, name, st)) {
        // A link in the folder's place is refused with its target shown, never entered.
        if (S_ISLNK(st.st_mode))
            return TFailure{TCopyOutcome::Failed,
                            QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest dowiązanie "
                                           "symboliczne do %2, a kopia nie zapisuje niczego przez dowiązania.")
                                .arg(quoted(shown), quoted(linkTarget(destination, name)))};
        if (!S_ISDIR(st.st_mode))
            return TFailure{TCopyOutcome::Failed, QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest %2.")
                                                      .arg(quoted(shown), kindOf(st.st_mode))};
    } else if (errno != ENOENT) {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    } else if (::mkdirat(destination, name.constData(), 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można utworzyć folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    }
    TFd opened(::openat(destination, name.constData(), kFolderFlags));
    if (!opened.valid())
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można otworzyć folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    if (TStep step = checkNotSource(opened.get(), shown))
        return step;
    // The caller now owns the descriptor and must close it.
    fd = opened.release();
    return {};
}

TFolderCopy::TStep TFolderCopy::copyFolder(int source, int destination, const QString &shown,
                                           const QString &targetShown)
{
    // Unlike count, any entry that cannot be examined or entered fails the copy here.
    std::vector<QByteArray> names;
    if (!readNames(source, names))
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można odczytać folderu %1: %2.").arg(quoted(shown), Cause(errno))};
    for (const QByteArray &name : names) {
        if (m_cancelled)
            return TFailure{TCopyOutcome::Cancelled, {}};
        const QString from = joined(shown, name);
        const QString to = joined(targetShown, name);
        struct stat st {};
        if (!statAt(source, name, st))
            return TFailure{TCopyOutcome::Failed,
                            QStringLiteral("Nie można odczytać %1: %2.").arg(quoted(from), Cause(errno))};
        // The st from the source entry is kept so that a folder created here gets the source
        // folder's times once its contents are written.
        if (S_ISDIR(st.st_mode)) {
            const TFd child(::openat(source, name.constData(), kFolderFlags));
            if (!child.valid())
                return TFailure{TCopyOutcome::Failed,
                                QStringLiteral("Nie można odczytać folderu %1: %2.").arg(quoted(from), Cause(errno))};
            int fd = -1;
            bool created = false;
            if (TStep step = enterFolder(destination, name, to, fd, created))
                return step;
            // Owns the descriptor enterFolder handed over, closing it after the recursion and the
            // time update.
            const TFd inner(fd);
            if (TStep step = copyFolder(child.get(), inner.get(), from, to))
                return step;
            if (created) {
                const struct timespec times[2] = {st.st_atim, st.st_mtim};
                ::futimens(inner.get(), times);
            }
        } else if (S_ISREG(st.st_mode)) {
            if (TStep step = copyFile(source, name, destination, from, to))
                return step;
        } else {
            ++m_leftOut; // links and special files stay behind (see the header)
        }
    }
    return {};
}

TFolderCopy::TStep TFolderCopy::copyFile(int source, const QByteArray &name, int destination, const QString &shown,
                                         const QString &targetShown)
{
    // Shows this file as the one in progress until the next file or the end of Run.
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
    // Checks what was actually opened, not what copyFolder's stat saw; an entry swapped for a pipe
    // or device since then is left out rather than read.
    if (::fstat(in.get(), &st) != 0)
        return readFailure(errno);
    if (!S_ISREG(st.st_mode)) {
        ++m_leftOut;
        return {};
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    // Asks what to do with the entry (not a folder) that holds the name.
    const auto decide = [&](const struct stat &existing) {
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
        // A remembered answer skips the question. ReplaceAll or SkipAll is turned into Replace or
        // Skip and kept, so every later clash in this Run gets that answer: a first answer of
        // SkipAll returns Skip now and for all that follow.
        TCopyConflict answer = m_always ? *m_always : m_listener->Conflict(entry);
        if (answer == TCopyConflict::ReplaceAll || answer == TCopyConflict::SkipAll) {
            answer = answer == TCopyConflict::ReplaceAll ? TCopyConflict::Replace : TCopyConflict::Skip;
            m_always = answer;
        }
        return answer;
    };
    const auto skip = [&] {
        // The skipped file's bytes still count as done, so progress reaches the byte total that
        // count gathered.
        ++m_skipped;
        m_bytesDone += st.st_size;
        m_listener->FileDone();
    };
    const auto folderInTheWay = [&] {
        return TFailure{TCopyOutcome::Failed,
                        QStringLiteral("Nie można zapisać pliku %1: w jego miejscu jest folder.").arg(quoted(targetShown))};
    };

    bool replace = false;
    struct stat existing {};
    // An existing folder fails the file at once; any other kind of entry is put to decide.
    if (statAt(destination, name, existing)) {
        if (S_ISDIR(existing.st_mode))
            return folderInTheWay();
        switch (decide(existing)) {
        case TCopyConflict::Skip:
            skip();
            return {};
        case TCopyConflict::Cancel:
            // Set so that the enclosing folder loops stop at their next entry as well.
            m_cancelled = true;
            return TFailure{TCopyOutcome::Cancelled, {}};
        default:
            replace = true;
        }
    } else if (errno != ENOENT) {
        return writeFailure(errno);
    }

    // Written beside its place under a name of its own, then renamed over it: the entry is
    // replaced, never opened, so a link there is replaced itself and its target stays as it was.
    QByteArray temporary;
    TFd out;
    // Up to 16 random names; O_EXCL with O_NOFOLLOW opens only a newly created file, and mode 0600
    // keeps it private until fchmod. Any error other than a name clash fails at once.
    for (int attempt = 0; attempt < 16 && !out.valid(); ++attempt) {
        temporary = temporaryName();
        out.reset(::openat(destination, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (!out.valid() && errno != EEXIST)
            return writeFailure(errno);
    }
    if (!out.valid())
        return writeFailure(EEXIST);
    // Closes the temporary file before removing it, so nothing half-written is left behind.
    const auto dropTemporary = [&] {
        out.reset();
        ::unlinkat(destination, temporary.constData(), 0);
    };

    // Allocated once per thread and reused for every file that thread copies.
    static thread_local std::vector<char> buffer(kChunk);
    for (;;) {
        // Cancelling is checked before every chunk, so a large file stops within one chunk.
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

    // A copy from a read-only disc stays writable; no setuid, setgid or sticky bit comes along.
    // File systems without permission bits refuse the mode; the data is what counts there.
    ::fchmod(out.get(), (st.st_mode & 0777) | S_IWUSR);
    // The source file's access and modification times, set after the last write so that writing
    // cannot change them.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // A full disk may show only when the data goes out: the file is placed only once it has.
    if (::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS) {
        // Any other sync error is taken as data that did not reach the disk, and the temporary
        // file is removed.
        const int error = errno;
        dropTemporary();
        return writeFailure(error);
    }
    // close can report a delayed write error, so its result counts; release first keeps TFd from
    // closing the descriptor a second time.
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlinkat(destination, temporary.constData(), 0);
        return writeFailure(error);
    }

    for (;;) {
        if (replace) {
            // renameat replaces whatever entry holds the name in one step; EISDIR means a folder
            // has taken its place.
            if (::renameat(destination, temporary.constData(), destination, name.constData()) == 0)
                break;
            const int error = errno;
            ::unlinkat(destination, temporary.constData(), 0);
            return error == EISDIR ? folderInTheWay() : writeFailure(error);
        }
        // A name that was free: taken only if it still is.
        int placed = ::renameat2(destination, temporary.constData(), destination, name.constData(), RENAME_NOREPLACE);
        // Without RENAME_NOREPLACE, linkat gives the same refusal to replace, failing with EEXIST.
        // Where links are not supported either, a plain rename follows only if a fresh stat still
        // finds no entry; a stat that fails for another reason leaves that error to report.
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
        // Only a clash, EEXIST, gets another attempt; any other error removes the temporary file
        // and fails.
        if (errno != EEXIST) {
            const int error = errno;
            ::unlinkat(destination, temporary.constData(), 0);
            return writeFailure(error);
        }
        // Something took the name meanwhile: the same question as before the copy.
        if (!statAt(destination, name, existing))
            continue;
        // A folder that took the name fails the file; anything else is asked about as before the
        // copy, and Replace goes round again with an overwriting rename. An entry that disappears
        // before the stat simply retries the rename.
        const TCopyConflict answer = S_ISDIR(existing.st_mode) ? TCopyConflict::Cancel : decide(existing);
        if (S_ISDIR(existing.st_mode) || answer != TCopyConflict::Replace) {
            ::unlinkat(destination, temporary.constData(), 0);
            if (S_ISDIR(existing.st_mode))
                return folderInTheWay();
            if (answer == TCopyConflict::Skip) {
                skip();
                return {};
            }
            m_cancelled = true;
            return TFailure{TCopyOutcome::Cancelled, {}};
        }
        replace = true;
    }
    // Counted as copied only once the file is in place under its own name.
    ++m_filesDone;
    m_listener->FileDone();
    return {};
}
