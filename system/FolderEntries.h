#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// What the folder copy's files share: descriptors that close themselves and the entries of a
// folder read by descriptor (FolderEntries.cpp), and the texts that name them
// (FolderCopyTexts.cpp). Internal to the copy.
namespace FolderEntries {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A file descriptor that closes itself.
class TFd final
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
    void reset(int fd = -1);
    // Hands the descriptor over, for a close whose result counts.
    int release() { return std::exchange(m_fd, -1); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The names in a folder, "." and ".." left out; sorted, so that a copy goes the same way
// each time. Returns false with errno set when the folder cannot be read.
bool readNames(int folder, std::vector<QByteArray> &names);
// The entry itself, never what a link points to; false with errno set.
bool statAt(int folder, const QByteArray &name, struct stat &st);
// Gives a folder or file the access and modification times of st.
void keepTimes(int fd, const struct stat &st);

// "shown", in quotes.
QString quoted(const QString &shown);
// A name of the folder shown as folder, as shown.
QString joined(const QString &folder, const QByteArray &name);
// A path of the file system, as shown.
QString shownPath(const QByteArray &path);
// Where the link name in folder points, as shown; empty when it cannot be read.
QString linkTarget(int folder, const QByteArray &name);
// The kind of an entry in words: "potok nazwany", "folder", ...
QString kindOf(mode_t mode);

} // namespace FolderEntries
