#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

// How a copy ended.
enum class TCopyOutcome {
    Done,      // every regular file of the source arrived, or was skipped at the user's word
    Failed,    // stopped by an error (full disk, read-only destination, vanished source...)
    Cancelled, // stopped by the user
    Refused,   // nothing was written: the destination lies in the source, or cannot be used
};

// The answer to "that name is taken at the destination". The two "for all" answers stand for
// every later conflict of the same copy.
enum class TCopyConflict { Replace, Skip, Cancel, ReplaceAll, SkipAll };

// What stands at the destination where a file is to go.
struct TCopyExisting {
    enum class Kind { File, Link, Other };
    Kind What = Kind::File;
    QByteArray Path;   // the file system's bytes
    QString Shown;     // the path as shown to the user
    QString LinkShown; // where a link points, as shown; empty for other kinds
    QString KindShown; // "potok nazwany", "urządzenie", ... for Kind::Other
};

// What stopped a copy, as data: what failed, on which path, for which system error. Its
// sentence is made once, by TFolderCopy::Sentence.
struct TCopyFailure {
    enum class Kind {
        Unnamed,       // the source folder has no name to arrive under
        ReadFolder,    // a folder of the source cannot be read
        OpenFolder,    // a folder cannot be opened
        MakeFolder,    // a folder of the destination cannot be made
        LinkAsFolder,  // a link stands where a folder is to be made (Other: where it points)
        OtherAsFolder, // something not a folder stands where one is to be made (Mode: its kind)
        NameTaken,     // the source's name is taken at the destination by other than a folder
                       // (Path: the destination, Other: the name, Mode: what holds it)
        IntoItself,    // the destination is the source or lies in it (Other: the destination)
        PartOfSource,  // a folder the copy enters is one of the source's
        ReadEntry,     // an entry of the source cannot be looked at
        ReadFile,      // a file of the source cannot be read
        WriteFile,     // a file cannot be written at the destination
        FolderAsFile,  // a folder stands where a file is to go
    };
    explicit TCopyFailure(Kind what, QString path, int error = 0, QString other = {}, mode_t mode = 0);

    Kind What;
    QString Path;   // the path it is about, as shown
    int Error;      // the system's error number; 0 when the failure is not the system's
    QString Other;  // the second path or name a few kinds name, as shown
    mode_t Mode;    // the entry in the way, for the kinds that name it
};

struct TCopyResult {
    TCopyOutcome Outcome = TCopyOutcome::Failed;
    QString Error;              // the cause in words; empty for Done and Cancelled
    qint64 FilesCopied = 0;     // regular files that arrived whole
    qint64 FilesSkipped = 0;    // conflicts answered with a skip
    qint64 FilesTotal = 0;      // regular files in the source
    qint64 LeftOut = 0;         // links and special files of the source, never copied
    QString Target;             // the folder the copy went to (destination / source's name)
};

// Tells the copy's owner what happens; called on the thread that runs the copy.
class TCopyListener
{
public:
    virtual ~TCopyListener() = default;
    // A name is taken at the destination: what to do. Asked for files only.
    virtual TCopyConflict Conflict(const TCopyExisting &existing) = 0;
    // After each block of a file's bytes has been written.
    virtual void Progress() {}
    // After a file has arrived or has been skipped.
    virtual void FileDone() {}
};

// Copies a folder with everything in it into a destination folder, where it arrives under its
// own name; folders that exist already are merged. Works on the file system's names as bytes,
// through folder descriptors, so that every name arrives unchanged and no path is looked up
// twice.
//
// What it promises:
// - The source is only read. A destination that is the source, lies inside it or takes the
//   copy into it (by a parent folder, a bind mount, a link in the chosen path) is found by
//   device and inode before anything is written, and again for every folder entered, and the
//   copy is refused.
// - Nothing is written through a link: a link or special file in the destination is never
//   opened; replacing it replaces the entry itself. Links and special files in the source are
//   left out and counted.
// - A file is written beside its place under a temporary name (or none, where the file system
//   allows), flushed to the disk, and only then renamed into place: a failure or a cancel
//   leaves no half file and keeps the file that was to be replaced (FolderCopy_p.h).
// - Permission bits arrive without setuid, setgid and sticky, always writable by the owner;
//   modification times are kept.
// - Every failure comes back with its cause in Polish words.
//
// Run() is synchronous; Cancel() and the counters may be used from any thread meanwhile.
class TFolderCopy final
{
public:
    TFolderCopy(QByteArray source, QByteArray destination);
    TFolderCopy(const TFolderCopy &) = delete;
    TFolderCopy &operator=(const TFolderCopy &) = delete;

    TCopyResult Run(TCopyListener &listener);
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }

    // What the progress display shows; the totals are known once the source is counted.
    bool Counted() const { return m_counted; }
    qint64 FilesTotal() const { return m_filesTotal; }
    qint64 BytesTotal() const { return m_bytesTotal; }
    qint64 FilesDone() const { return m_filesDone; }
    qint64 BytesDone() const { return m_bytesDone; }
    QString Current() const;
    // Where the copy goes (destination / the source's name), as shown.
    QString Target() const;

    // A name of the file system as shown: UTF-8 where it is, else the discs' code page.
    static QString ShownName(const QByteArray &name);
    // The cause of a system error in Polish words.
    static QString Cause(int error);
    // The sentence that tells the user of a failure.
    static QString Sentence(const TCopyFailure &failure);

private:
    class TFileCopy;
    using TId = std::pair<dev_t, ino_t>;
    struct TFailure {
        TCopyOutcome Outcome;
        std::optional<TCopyFailure> Failure; // none for a cancel
    };
    using TStep = std::optional<TFailure>;

    static TFailure failed(TCopyFailure::Kind what, const QString &path, int error = 0);

    TStep count(int source, int destination, const QString &shown);
    // The folder source, as the folder name of destination, entered or made first.
    TStep copyInto(int source, int destination, const QByteArray &name, const QString &shown,
                   const QString &targetShown);
    TStep copyFolder(int source, int destination, const QString &shown, const QString &targetShown);
    TStep enterFolder(int destination, const QByteArray &name, const QString &shown, int &fd, bool &created);
    TStep checkNotSource(int fd, const QString &shown) const;
    void setCurrent(const QString &shown);

    QByteArray m_source;
    QByteArray m_destination;
    TCopyListener *m_listener = nullptr;
    std::set<TId> m_sourceFolders;
    std::set<TId> m_destinationFolders;
    std::optional<TCopyConflict> m_always;
    std::atomic<qint64> m_skipped{0};
    std::atomic<qint64> m_leftOut{0};
    std::vector<char> m_buffer; // a file's bytes on their way, for every file of the copy

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_counted{false};
    std::atomic<qint64> m_filesTotal{0};
    std::atomic<qint64> m_bytesTotal{0};
    std::atomic<qint64> m_filesDone{0};
    std::atomic<qint64> m_bytesDone{0};
    mutable QMutex m_currentLock;
    QString m_current;
};
