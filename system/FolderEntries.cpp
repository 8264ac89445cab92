/*
 * Reads folders and their entries through descriptors. TFd owns a single descriptor and closes it
 * on reset or destruction. readNames lists a folder through a duplicate descriptor, and statAt and
 * keepTimes act on an entry itself without following links.
 */
#include "system/FolderEntries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

namespace FolderEntries {

void TFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool readNames(int folder, std::vector<QByteArray> &names)
{
    names.clear();
    // fdopendir takes over the descriptor it gets and closedir closes it, so the list is read
    // through a duplicate and the caller's folder stays open.
    const int fd = ::dup(folder);
    if (fd < 0)
        return false;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // The copy shares its position with the folder's descriptor, which may have been read.
    ::rewinddir(d);
    for (;;) {
        // Cleared each round so that a null from readdir can be told apart: the end of the folder
        // leaves errno at 0, while a failure sets it.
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
    std::sort(names.begin(), names.end());
    return true;
}

bool statAt(int folder, const QByteArray &name, struct stat &st)
{
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void keepTimes(int fd, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
}

} // namespace FolderEntries
