/*
 * Writes given bytes to new files in one temporary folder that lasts as long as the object. Names
 * come from a counter, f0, f1, … with the suffix appended, so each Write call gets a file of its
 * own. FilePath names any file in the same folder.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Files of given bytes in a temporary folder, each under a new name.
class ScratchFiles
{
public:
    explicit ScratchFiles(QString suffix = QString())
        : m_suffix(std::move(suffix))
    {
    }

    QString Write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1%2").arg(m_count++).arg(m_suffix));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_suffix;
    int m_count = 0;
};
