#pragma once

#include <QString>

// Turns a path built from content (folders separated by '\' or '/') into a local path:
// backslashes become '/', and where a component does not exist under its exact name, a
// case-insensitive match in that folder is taken. Components that match nothing stay as
// written, so the result names the file that would be meant.
QString LocalPath(const QString &contentPath);

// A path of the disc: root (a local folder, ending with '/') followed by a content path as
// written, whose "." and ".." are resolved by their names, never above the root: on the disc's
// own system the disc is a drive's root, where ".." stops. Nothing else of the path changes.
QString DiscPath(const QString &root, const QString &contentPath);

// True only for an existing regular file (not a folder), after LocalPath.
bool FileExists(const QString &contentPath);
// True only for an existing folder, after LocalPath.
bool DirectoryExists(const QString &contentPath);

// The folder of the running executable, with a trailing '/'.
QString ExecutableDir();

// The disc's root, with a trailing '/': the folder named by the environment setting
// VORNELLE_ROOT when it is set and not empty (the authoring tool's preview), else the
// executable's folder.
QString DiscRootDir();
