#pragma once

#include <QString>

#include <functional>

class QWidget;

// Results of CopyFolder: 0 when everything arrived, nonzero otherwise.
enum : int {
    kCopyOk = 0,
    kCopyFailed = 1,    // a read or write failed (full disk, read-only destination, vanished source)
    kCopyCancelled = 2, // the user cancelled in the progress window or at a question
    kCopyRefused = 3,   // nothing to copy, or the destination lies inside the source
};

// Copies the folder source with everything in it into the folder destination, where it
// arrives under its own name; folders that exist already are merged. A progress window
// titled progressTitle shows files and bytes done and can cancel. The copy runs on a worker
// thread while the caller waits in a local event loop, so the program keeps painting and its
// timers keep firing. Returns one of the results above.
//
// - A file that exists at the destination is never overwritten without asking (replace,
//   skip, or cancel the whole copy); a replaced file is swapped in only once its copy is
//   complete.
// - The source is only read. Symbolic links and special files (pipes, devices, sockets) in
//   it are left out: no link is followed or recreated, so nothing outside the source is read
//   and destinations without links (memory sticks) take the copy.
// - After a failure or a cancel, what was copied so far stays; a half-written file does not.
// - Reasons for a failure are shown in a message box captioned progressTitle.
int CopyFolder(const QString &source, const QString &destination, const QString &progressTitle,
               QWidget *owner = nullptr);

// The answer to "a file of that name exists at the destination".
enum class TCopyConflict { Replace, Skip, Cancel };
// Tests answer the question instead of the user: gets the existing file's path.
using TCopyConflictHook = std::function<TCopyConflict(const QString &existing)>;
void SetCopyConflictHook(TCopyConflictHook hook);

// Tests watch the progress window after each file: called on the user-interface thread with
// the window (its cancel button is named "Anuluj") and the counts so far.
using TCopyProgressHook = std::function<void(QWidget *progress, qint64 files, qint64 bytes)>;
void SetCopyProgressHook(TCopyProgressHook hook);
