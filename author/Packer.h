#pragma once

#include "author/Pack.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>

// The packer's parts: the order of the work and the helpers (Pack.cpp), the player's
// libraries and Qt's plugins (PackLibraries.cpp), what the desktop needs beside them: fonts,
// sounds, texts, autorun, the volume's name and icon, the image (PackDesktop.cpp), and the
// start-up order (PackStartup.cpp). Internal to the packer.

// The modes of packed files: read by all, and read and run by all.
inline constexpr QFile::Permissions kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
inline constexpr QFile::Permissions kRunnable = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

class TPacker final
{
public:
    explicit TPacker(const TPackOptions &o)
        : m_o(o)
    {
    }

    TPackResult Run();

private:
    bool fail(const QString &text)
    {
        m_r.Errors << text;
        return false;
    }
    bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 120000);
    bool copyFile(const QString &from, const QString &to, QFile::Permissions mode);
    bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode);
    // Reads a file to pack whole: false, with notFound or that it is no ELF file (a "program"
    // or a "library" of this system), when it is not given, not there or not one.
    bool readElf(const QString &path, const QString &notFound, const QString &kind, QByteArray &bytes);
    // Resolves the libraries an ELF file needs: soname -> path, by ldd.
    bool needs(const QString &elf, std::map<QString, QString> &libs);
    // The libraries the player opens when it first needs them, and what they need.
    bool addOpenedWhenNeeded(std::map<QString, QString> &libs);
    bool setRunPath(const QString &elf, const QString &runPath);
    bool addPlugins(std::map<QString, QString> &libs);
    bool addLibraries(const std::map<QString, QString> &libs);
    // The dynamic loader (m_interpreter) into lib/, under the name the launcher starts.
    bool addLoader();
    // The C library's UTF-8 locale, and fontconfig's configuration of the disc's fonts alone.
    bool addLocale();
    bool addFontConfiguration();
    bool addFonts();
    bool addSoundFont();
    bool addTranslations();
    bool addAutorun();
    bool addVolumeInfo();
    // The launcher, as DISC/vornelle.
    bool addLauncher();
    // Notes what a start reads before its first frame (.vornelle/startup, PackStartup.cpp);
    // the image then holds those files first (sortWeights: xorriso's weight list).
    bool addStartupOrder();
    QByteArray sortWeights() const;
    // Gives what the packer wrote one time, and the image maker the same (SOURCE_DATE_EPOCH).
    bool fixTimes();
    bool makeIso();
    // The highest glibc version the packed files need; empty after a failure.
    QString glibcNeeded();
    qint64 sizeOf(const QString &path) const;

    const TPackOptions &m_o;
    TPackResult m_r;
    QString m_disc;
    QString m_support;
    QString m_title;
    QString m_interpreter;
    QByteArray m_launcherBytes; // the launcher, read before anything is replaced
    QProcessEnvironment m_runEnvironment; // for the tools run; empty: this program's own
    bool m_hasMidi = false;     // the menu names a MIDI track: the sound font goes along
    QStringList m_elves;  // every ELF file packed, for the glibc check
    QStringList m_startupFiles; // what a start reads, from the disc's root, in the image's order
};
