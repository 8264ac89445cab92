#pragma once

#include "fixtures/discs/player/expected.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A copy of a fixture disc in a temporary folder, to be changed by a test. The player tests'
// own disc is tests/fixtures/discs/player/disc; every other case there holds in its disc/ only
// what it changes or adds (built from its src/ like the player's), and its copy is the player
// disc with the case's files over it.
class DiscFixture
{
public:
    // The disc's folder name begins with folderName when one is given.
    explicit DiscFixture(const QString &folderName = QString(), const QString &fixture = QStringLiteral("player"))
        : m_dir(QDir::tempPath() + QLatin1Char('/')
                + (folderName.isEmpty() ? QCoreApplication::applicationName() : folderName) + QStringLiteral("-XXXXXX"))
    {
        copyCase(QStringLiteral("player"));
        if (fixture != QLatin1String("player"))
            copyCase(fixture);
    }

    QString Root() const { return m_dir.path() + QLatin1Char('/'); }
    QString Path(const QString &relative) const { return Root() + relative; }

    void Write(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(Path(relative));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray Read(const QString &relative) const
    {
        QFile f(Path(relative));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void Remove(const QString &relative) const { QFile::remove(Path(relative)); }
    // Replaces line n (from 0) of a content file.
    void ReplaceLine(const QString &relative, int n, const QByteArray &line) const
    {
        QList<QByteArray> lines = Read(relative).split('\n');
        lines[n] = line + (lines[n].endsWith('\r') ? "\r" : "");
        Write(relative, lines.join('\n'));
    }

    // The sample disc's second skin: the window's outline from the mask picture (corner -1 in
    // place of the skin's own corner).
    void UseMaskOutline() const
    {
        const QByteArray first = Read(QStringLiteral("Dane/Skin.vnls")).split('\n').value(0);
        const qsizetype end = first.indexOf('\x04');
        ReplaceLine(QStringLiteral("Dane/Skin.vnls"), 0, first.left(1) + "-1" + first.mid(end).chopped(first.endsWith('\r') ? 1 : 0));
    }

private:
    void copyCase(const QString &fixture) const
    {
        const QString from = QStringLiteral(VORNELLE_FIXTURES "/discs/") + fixture + QStringLiteral("/disc");
        if (!QFileInfo(from).isDir())
            qFatal("no fixture disc %s", qPrintable(from));
        QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString dst = m_dir.path() + src.mid(from.size());
            if (it.fileInfo().isDir()) {
                QDir().mkpath(dst);
            } else {
                QFile::remove(dst);
                if (!QFile::copy(src, dst))
                    qFatal("cannot copy %s", qPrintable(src));
            }
        }
    }

    QTemporaryDir m_dir;
};
