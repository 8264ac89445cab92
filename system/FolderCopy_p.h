#pragma once

#include "system/FolderCopy.h"
#include "system/FolderEntries.h"

#include <sys/stat.h>

// The copy of one regular file of a folder copy, step by step: the source opened, the name
// settled with the user when it is taken, the file written beside its place (without a name
// where the file system allows it, else under a temporary name), sealed (mode, times, flushed
// to the disk, named) and only then placed under its name. A failure or a cancel at any step
// drops what was written, so nothing at the destination is ever a half file, and a file there
// is replaced only at the user's word. The source is only read. Internal to the folder copy.
class TFolderCopy::TFileCopy final
{
public:
    TFileCopy(TFolderCopy &copy, int source, const QByteArray &name, int destination, const QString &shown,
              const QString &targetShown);
    TFileCopy(const TFileCopy &) = delete;
    TFileCopy &operator=(const TFileCopy &) = delete;

    TStep Run();

private:
    TStep open();
    // The name is taken, before the copy or while it was written: true to replace what holds
    // it, else false with the end of this file in ending (a skip, a cancel, a folder there).
    bool settle(const struct stat &existing, TStep &ending);
    TStep create();
    TStep write();
    TStep seal();
    TStep place();
    // What was written goes: the descriptor closed, the temporary name (when it has one) removed.
    TStep abandon(TStep ending);
    void skip();

    TFailure readFailure(int error) const;
    TFailure writeFailure(int error) const;

    TFolderCopy &m_copy;
    const int m_source;
    const QByteArray &m_name;
    const int m_destination;
    const QString &m_shown;
    const QString &m_targetShown;

    FolderEntries::TFd m_in;
    struct stat m_st {};
    FolderEntries::TFd m_out;
    bool m_nameless = false;  // written without a name (O_TMPFILE) until sealed
    QByteArray m_temporary;   // the name of the file in the making, once it has one of its own
    bool m_written = false;   // its bytes are counted as done
    bool m_replace = false;   // the user agreed to replace what holds the name
};
