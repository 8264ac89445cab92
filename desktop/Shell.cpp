#include "desktop/Shell.h"

#include "core/Paths.h"
#include "core/SettingNames.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace {

std::optional<QProcessEnvironment> g_desktopEnvironment;

// Starts a program for the user, in the desktop's environment, not waited for.
bool startDetached(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(DesktopEnvironment());
    return process.startDetached();
}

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

// What an ELF file says of itself, read from its headers.
struct ElfInfo
{
    bool program = false; // an executable or a position-independent program, not a library alone
    QString interpreter;  // its dynamic loader (PT_INTERP), empty for none
    uint16_t machine = 0;
};

// The header fields of a 32- or 64-bit ELF file of either byte order, every read bounded by
// what the file holds.
std::optional<ElfInfo> readElf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(64);
    if (head.size() < 52 || !head.startsWith("\x7f" "ELF"))
        return std::nullopt;
    const bool wide = head[4] == 2;
    const bool big = head[5] == 2;
    if ((head[4] != 1 && !wide) || (head[5] != 1 && !big) || (wide && head.size() < 64))
        return std::nullopt;
    const auto number = [big](const QByteArray &bytes, qsizetype at, int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            const uint64_t b = uint8_t(bytes[at + (big ? i : size - 1 - i)]);
            v = (v << 8) | b;
        }
        return v;
    };
    ElfInfo info;
    const uint64_t type = number(head, 16, 2);
    info.machine = uint16_t(number(head, 18, 2));
    const uint64_t phoff = wide ? number(head, 32, 8) : number(head, 28, 4);
    const uint64_t phentsize = number(head, wide ? 54 : 42, 2);
    const uint64_t phnum = number(head, wide ? 56 : 44, 2);
    const uint64_t entrySize = wide ? 56 : 32;
    bool hasInterp = false;
    if (phentsize >= entrySize && phnum <= 4096 && phoff < uint64_t(file.size()) && file.seek(qint64(phoff))) {
        const QByteArray table = file.read(qint64(phentsize * phnum));
        for (uint64_t i = 0; i < phnum && (i + 1) * phentsize <= uint64_t(table.size()); ++i) {
            const qsizetype at = qsizetype(i * phentsize);
            if (number(table, at, 4) != 3) // PT_INTERP
                continue;
            hasInterp = true;
            const uint64_t offset = wide ? number(table, at + 8, 8) : number(table, at + 4, 4);
            const uint64_t size = wide ? number(table, at + 32, 8) : number(table, at + 16, 4);
            if (size == 0 || size > 4096 || !file.seek(qint64(std::min<uint64_t>(offset, uint64_t(file.size())))))
                break;
            QByteArray name = file.read(qint64(size));
            if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
                name.truncate(nul);
            info.interpreter = QFile::decodeName(name);
            break;
        }
    }
    // ET_EXEC, or ET_DYN with a loader: a shared library alone has none.
    info.program = type == 2 || (type == 3 && hasInterp);
    return info;
}

// The system's dynamic loader for a program: the one it names, or the standard one of its
// machine where that one is missing.
QString loaderFor(const ElfInfo &elf)
{
    if (!elf.interpreter.isEmpty() && QFileInfo(elf.interpreter).isFile())
        return elf.interpreter;
    const char *standard = nullptr;
    switch (elf.machine) {
    case 62: standard = "/lib64/ld-linux-x86-64.so.2"; break; // x86-64
    case 3: standard = "/lib/ld-linux.so.2"; break;           // i386
    case 183: standard = "/lib/ld-linux-aarch64.so.1"; break; // AArch64
    case 40: standard = "/lib/ld-linux-armhf.so.3"; break;    // ARM
    default: return {};
    }
    return QFileInfo(QString::fromLatin1(standard)).isFile() ? QString::fromLatin1(standard) : QString();
}

// Shell scripts by name: run even without the execute bit, which a disc may not keep.
bool isScriptName(const QString &path)
{
    static const QStringList kinds{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("run")};
    return kinds.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// Runs a native program or a script meant to run; false for a document, which the caller
// opens. A file is meant to run when it is a native program, or a script with the execute bit
// or a script's name. Without the execute bit (a disc mounted with mode 0400), a program
// goes through the system's dynamic loader and a script through its interpreter line.
bool startProgram(const QString &path, const QString &parameters)
{
    const QFileInfo info(path);
    const QStringList args{parameters};
    if (const std::optional<ElfInfo> elf = readElf(path)) {
        if (!elf->program)
            return false;
        if (info.isExecutable() && startDetached(path, args))
            return true;
        // A program that no loader here takes is no document either: it is left alone.
        if (const QString loader = loaderFor(*elf); !loader.isEmpty())
            startDetached(loader, QStringList{path} + args);
        return true;
    }
    if (!info.isExecutable() && !isScriptName(path))
        return false;
    QStringList interpreter = interpreterOf(path);
    if (interpreter.isEmpty()) {
        if (!isScriptName(path))
            return false; // an executable file that no interpreter line claims: a document
        interpreter = QStringList{QStringLiteral("/bin/sh")};
    }
    if (info.isExecutable() && startDetached(path, args))
        return true;
    startDetached(interpreter.first(), interpreter.mid(1) + QStringList{path} + args);
    return true;
}

// What the shell is given is a local path or a path as the content writes it (folders
// separated by backslashes): the file it names.
QString resolve(const QString &path)
{
    return TContentPath(path).Local();
}

// The desktop's opener: the freedesktop one, started in the desktop's environment (Qt's own
// would pass it the program's). Where the machine has none, the URL is left for Qt's opener.
QUrl openWithDesktop(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()
        && startDetached(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)}))
        return {};
    return url;
}

} // namespace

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

QUrl ShellStart(const QString &file, const QString &parameters)
{
    const QString url = LinkToUrl(file);
    if (!url.isEmpty())
        return openWithDesktop(QUrl(url));
    const QString path = resolve(file);
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return openWithDesktop(QUrl::fromLocalFile(path));
    // Only a regular file is looked into: reading a pipe or a device would block.
    if (info.isFile() && startProgram(path, resolve(parameters)))
        return {};
    return openWithDesktop(QUrl::fromLocalFile(path));
}

void ShellOpen(const QString &file, const QString &parameters)
{
    if (const QUrl left = ShellStart(file, parameters); !left.isEmpty())
        QDesktopServices::openUrl(left);
}

void RememberDesktopEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A packed disc's launcher keeps the desktop's preloads away from the disc's loader under
    // these names: they go back where they were.
    for (const QString &name : {QStringLiteral("LD_PRELOAD"), QStringLiteral("LD_AUDIT")}) {
        const QString kept = QLatin1String(SettingName::kDesktopPrefix) + name;
        if (env.contains(kept)) {
            env.insert(name, env.value(kept));
            env.remove(kept);
        }
    }
    g_desktopEnvironment = env;
}

QProcessEnvironment DesktopEnvironment()
{
    return g_desktopEnvironment ? *g_desktopEnvironment : QProcessEnvironment::systemEnvironment();
}
