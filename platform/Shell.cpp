#include "platform/Shell.h"

#include "platform/Paths.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

TShellHook g_hook;

// The interpreter line of a script, split into program and arguments; empty when none.
QStringList interpreterOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(256);
    if (!head.startsWith("#!"))
        return {};
    const qsizetype end = head.indexOf('\n');
    // As the kernel reads it: the program, then the rest of the line as one argument.
    const QString line = QString::fromLocal8Bit(head.mid(2, end < 0 ? -1 : end - 2)).trimmed();
    const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("[ \\t]")));
    if (space < 0)
        return line.isEmpty() ? QStringList() : QStringList{line};
    const QString rest = line.mid(space).trimmed();
    return rest.isEmpty() ? QStringList{line.left(space)} : QStringList{line.left(space), rest};
}

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("\x7f" "ELF");
}

bool startProgram(const QString &path, const QString &parameters)
{
    const QFileInfo info(path);
    const QStringList args{parameters};
    const QStringList interpreter = interpreterOf(path);
    if (interpreter.isEmpty() && !isElf(path))
        return false;
    // A disc mounted without execute permission still runs its scripts through the
    // interpreter they name.
    if (!interpreter.isEmpty() && !info.isExecutable())
        return QProcess::startDetached(interpreter.first(), interpreter.mid(1) + QStringList{path} + args);
    return info.isExecutable() && QProcess::startDetached(path, args);
}

// A path as the content names it (folders separated by backslashes), unless a file of
// that name exists: on this system a backslash may also be part of a name.
QString resolve(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? path : LocalPath(path);
}

// The desktop's opener. Qt's own is tried first; where the platform offers none (no desktop
// services in this session), the freedesktop opener is started directly.
void openWithDesktop(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

} // namespace

void SetShellHook(TShellHook hook)
{
    g_hook = std::move(hook);
}

QString LinkToUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*):[\\\\/]{2}"));
    const QRegularExpressionMatch m = scheme.match(text);
    if (!m.hasMatch()) {
        if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            return text;
        return {};
    }
    QString url = text;
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return url;
}

void ShellOpen(const QString &file, const QString &parameters)
{
    if (g_hook) {
        g_hook(file, parameters);
        return;
    }
    const QString url = LinkToUrl(file);
    if (!url.isEmpty()) {
        openWithDesktop(QUrl(url));
        return;
    }
    const QString path = resolve(file);
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir()) {
        openWithDesktop(QUrl::fromLocalFile(path));
        return;
    }
    // Only a regular file is looked into: reading a pipe or a device would block.
    if (info.isFile() && startProgram(path, resolve(parameters)))
        return;
    openWithDesktop(QUrl::fromLocalFile(path));
}
