#pragma once

#include <QString>

#include <optional>
#include <utility>

// A path of a file or folder of the disc as the content writes it: the disc's root (a local
// folder, ending with '/') followed by folders separated by '\' or '/', in a letter case that
// need not be the disc's. It is no local path: the one way to the file it names is Local().
class TContentPath final
{
public:
    TContentPath() = default;
    // A path already joined to its folder as written (the data folder's files, the skin's
    // pictures); its "." and ".." are left to the file system. DiscPath joins a path of the
    // menu file to the root.
    explicit TContentPath(QString text)
        : m_text(std::move(text))
    {
    }

    // The path as written, for the user's eyes and for the shell, which takes it as is.
    const QString &Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

    // The local path of the file it names: backslashes become '/', and where a component does
    // not exist under its exact name, a case-insensitive match in that folder is taken.
    // Components that match nothing stay as written, so the result names the file that would
    // be meant. A text that names an existing file as it stands (a folder of this system may
    // hold a backslash in its name) is that file. Resolved on the first call and kept; one
    // path object is not for several threads at once.
    const QString &Local() const;

    friend bool operator==(const TContentPath &a, const TContentPath &b) { return a.m_text == b.m_text; }

private:
    QString m_text;
    mutable std::optional<QString> m_local;
};

// A path of the disc: root (a local folder, ending with '/') followed by a content path as
// written, whose "." and ".." are resolved by their names, never above the root: on the disc's
// own system the disc is a drive's root, where ".." stops. Nothing else of the path changes.
TContentPath DiscPath(const QString &root, const QString &contentPath);

// The folder part of a content path, as ExtractFileDir takes it from the text.
TContentPath ExtractFileDir(const TContentPath &path);

// True only for an existing regular file (not a folder), at the path's Local().
bool FileExists(const TContentPath &path);
// True only for an existing folder, at the path's Local().
bool DirectoryExists(const TContentPath &path);

// Whether a file name is the dynamic loader's (ld-linux-x86-64.so.2, ld-linux.so.2,
// ld-2.36.so, ld64.so.2).
bool IsDynamicLoaderName(const QString &fileName);

// The running program's full path, from the process's image (/proc/self/exe) and the path it
// was started by (argv[0]). When the image is the dynamic loader, the program was started as
// "ld-linux-x86-64.so.2 PROGRAM" (a disc mounted without execute permission), and the loader
// passes PROGRAM on as argv[0] (a packed disc's launcher has it pass the launcher's path, which
// is the root's `vornelle`): that path, made absolute against the current folder, is the
// program. Otherwise the image is.
QString ProgramPath(const QString &processImage, const QString &argv0);

// The dynamic loader this process runs under when it was started through one (the system's,
// or a packed disc's own, which its launcher starts), as a path that starts it again: a
// program of the player's own is started through the same loader, with the same C library.
// Empty when the program was started directly.
QString RunningLoader();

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

// The disc's root, with a trailing '/': the folder asked for (TPlayerSettings::Root, the
// authoring tool's preview) when it is not empty, made absolute, else the executable's folder.
QString DiscRootDir(const QString &asked);
