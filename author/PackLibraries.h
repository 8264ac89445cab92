#pragma once

#include <QString>
#include <QStringList>

#include <map>

class TPackContext;

// The player's libraries and Qt's plugins: which go into the disc (lib/, plugins/), which are
// left to the user's machine, the dynamic loader, and the glibc the packed files need.
class TLibraryPacker final
{
public:
    explicit TLibraryPacker(TPackContext &pack);

    // The dynamic loader the player names (patchelf).
    bool ReadLoader(const QString &player);
    // What the programs need, and the libraries the player opens when it first needs them.
    bool Resolve(const QStringList &programs);
    // Qt's plugins, every library resolved, and the loader.
    bool Add();
    // The packed C library must serve every packed file: a player built elsewhere against a
    // newer one than this machine's would not start. programs: the packed programs, besides
    // the libraries and plugins.
    bool CheckCLibrary(const QStringList &programs);
    // "C library: glibc 2.36 and its dynamic loader, packed (...)", after CheckCLibrary.
    QString CLibraryReport() const;
    int Count() const { return int(m_libs.size()); }

private:
    // Resolves the libraries an ELF file needs: soname -> path, by ldd.
    bool needs(const QString &elf);
    // The libraries the player opens when it first needs them, and what they need.
    bool addOpenedWhenNeeded();
    bool addPlugins();
    bool addLibraries();
    // The dynamic loader (m_interpreter) into lib/, under the name the launcher starts.
    bool addLoader();
    // The highest glibc version the packed files need; empty after a failure.
    QString glibcNeeded();

    TPackContext &m_c;
    std::map<QString, QString> m_libs; // soname -> this machine's file
    QString m_interpreter;
    QStringList m_elves; // every ELF file packed, for the glibc check
    QString m_glibcNeeded;
    QString m_glibcPacked;
};
