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

// Whether a file name is the dynamic loader's (ld-linux-x86-64.so.2, ld-linux.so.2,
// ld-2.36.so, ld64.so.2).
bool IsDynamicLoaderName(const QString &fileName);

// The running program's full path, from the process's image (/proc/self/exe) and the path it
// was started by (argv[0]). When the image is the dynamic loader, the program was started as
// "ld-linux-x86-64.so.2 PROGRAM" (a disc mounted without execute permission), and the loader
// passes PROGRAM on as argv[0]: that path, made absolute against the current folder, is the
// program. Otherwise the image is.
QString ProgramPath(const QString &processImage, const QString &argv0);

// Keeps argv[0] for ExecutableDir before the application object exists (it reads the
// application's arguments afterwards).
void RememberProgramArgument(const char *argv0);

// The folder of the running executable, with a trailing '/' (ProgramPath's folder).
QString ExecutableDir();

// The folder beside the executable that a packed disc keeps the player's libraries, Qt's
// plugins and translations, fonts and sound font in, with a trailing '/'. It need not exist.
QString SupportDir();

// The support folder's name.
inline constexpr char kSupportFolder[] = ".vornelle";

// The disc's root, with a trailing '/': the folder named by the environment setting
// VORNELLE_ROOT when it is set and not empty (the authoring tool's preview), else the
// executable's folder.
QString DiscRootDir();
