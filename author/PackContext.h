#pragma once

#include "author/Pack.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What every step of the packer reads and where it reports: the options, the disc's folder
// and its support folder, what the menu says (the title, whether MIDI music plays), and the
// result with its errors and its report; with the helpers each step writes files by. The steps
// are the libraries (PackLibraries), what the desktop needs beside them (PackDesktop), the
// launcher and the start-up order (PackStartup) and the image (PackImage), in the order
// TPacker (Packer) gives. Internal to the packer.

// The modes of packed files: read by all, and read and run by all.
inline constexpr QFile::Permissions kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
inline constexpr QFile::Permissions kRunnable = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

class TPackContext final
{
public:
    explicit TPackContext(const TPackOptions &o);

    const TPackOptions &Options() const { return m_o; }
    TPackResult &Result() { return m_r; }
    QStringList &Report() { return m_r.Report; }
    // Notes a failure: always false, so that a step can return it.
    bool Fail(const QString &text)
    {
        m_r.Errors << text;
        return false;
    }

    // The disc's folder and its support folder (.vornelle), each ending in '/'.
    const QString &Disc() const { return m_disc; }
    const QString &Support() const { return m_support; }
    // The menu's title (else the folder's name), and whether a track is MIDI music.
    const QString &Title() const { return m_title; }
    bool HasMidi() const { return m_hasMidi; }
    void SetMenu(const QString &title, bool hasMidi)
    {
        m_title = title;
        m_hasMidi = hasMidi;
    }
    // The environment of the tools run; empty: this program's own.
    void SetRunEnvironment(const QProcessEnvironment &environment) { m_runEnvironment = environment; }

    bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr, int timeoutMs = 120000);
    bool CopyFile(const QString &from, const QString &to, QFile::Permissions mode);
    bool WriteFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode);
    // Reads a file to pack whole: false, with notFound or that it is no ELF file (a "program"
    // or a "library" of this system), when it is not given, not there or not one.
    bool ReadElf(const QString &path, const QString &notFound, const QString &kind, QByteArray &bytes);
    bool SetRunPath(const QString &elf, const QString &runPath);
    qint64 SizeOf(const QString &path) const;

private:
    const TPackOptions &m_o;
    TPackResult m_r;
    QString m_disc;
    QString m_support;
    QString m_title;
    bool m_hasMidi = false; // the menu names a MIDI track: the sound font goes along
    QProcessEnvironment m_runEnvironment;
};
