/*
 * Lists the processes whose parent is this process, whose command name in /proc/<pid>/stat is
 * vornelle-decode, and whose state is not Z. Entries that cannot be opened, or whose line lacks
 * parentheses, are skipped.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

// The music decoder processes this process has started and not yet reaped (zombies aside).
inline QList<pid_t> DecoderChildren()
{
    QList<pid_t> found;
    const QByteArray self = QByteArray::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name is taken between the first '(' and the last ')', so a ')' inside the name
        // cannot cut it short.
        const qsizetype close = line.lastIndexOf(')');
        const qsizetype open = line.indexOf('(');
        if (close < 0 || open < 0)
            continue;
        // Skipping ") " leaves the state field first and the parent's pid second.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self && rest[0] != "Z" && line.mid(open + 1, close - open - 1) == "vornelle-decode")
            found += pid_t(entry.toInt());
    }
    return found;
}
