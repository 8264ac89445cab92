/*
 * Implements the packer context's shared helpers: running the external tools, writing packed
 * files, measuring sizes, checking that a file is an ELF file, and setting run paths. Every helper
 * that fails records one line through Fail and returns false, so the steps can chain them with &&.
 * Run passes on the environment that SetRunEnvironment set, if any; the image step uses this to
 * give xorriso its SOURCE_DATE_EPOCH. Files are written through QSaveFile, which replaces the
 * target only on commit.
 */
#include "author/PackContext.h"

#include "core/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

// m_o keeps a reference, so the options must outlive the context. A relative Disc "out" run from
// /tmp gives "/tmp/out/" and a support folder under it, both ending in '/'.
TPackContext::TPackContext(const TPackOptions &o)
    : m_o(o)
    , m_disc(QDir(o.Disc).absolutePath() + QLatin1Char('/'))
    , m_support(m_disc + QLatin1String(kSupportFolder) + QLatin1Char('/'))
{
}

bool TPackContext::Run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess p;
    if (!m_runEnvironment.isEmpty())
        p.setProcessEnvironment(m_runEnvironment);
    // With out given, stdout is kept apart so that out holds only the tool's answer and stderr
    // explains a failure; without it, both go into one stream read below.
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start(program, args);
    // The hint names the package that supplies the tool: xorriso or patchelf by name, else
    // objdump's or ldd's package.
    if (!p.waitForStarted(10000))
        return Fail(QStringLiteral("%1 cannot be started: %2 (Debian package %3)")
                        .arg(program, p.errorString(),
                             program == QLatin1String("xorriso") ? QStringLiteral("xorriso")
                             : program == QLatin1String("patchelf") ? QStringLiteral("patchelf")
                                                                     : QStringLiteral("binutils or libc-bin")));
    // On a timeout the tool is killed and then reaped, for at most 5 s, before it is reported.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return Fail(QStringLiteral("%1 did not finish").arg(program));
    }
    const QByteArray output = p.readAllStandardOutput();
    if (out)
        *out = output;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only the last 2000 bytes of what the tool said are kept.
        const QByteArray said = (out ? p.readAllStandardError() : output).trimmed();
        return Fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(said.right(2000))));
    }
    return true;
}

bool TPackContext::CopyFile(const QString &from, const QString &to, QFile::Permissions mode)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1 cannot be read: %2").arg(from, in.errorString()));
    return WriteFile(to, in.readAll(), mode);
}

bool TPackContext::WriteFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    // The result of mkpath is not checked; a missing folder shows up as the open failure below.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    // Permissions are set after commit, on the file that replaced the old one.
    QFile::setPermissions(path, mode);
    return true;
}

qint64 TPackContext::SizeOf(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 total = 0;
    // A folder's size is the sum of its files, hidden ones included, in every subfolder.
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool TPackContext::ReadElf(const QString &path, const QString &notFound, const QString &kind, QByteArray &bytes)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Fail(notFound);
    QFile file(path);
    // An unreadable file gives empty bytes and is reported as no ELF file.
    bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!bytes.startsWith("\x7f" "ELF"))
        return Fail(QStringLiteral("%1 is not a %2 of this system (no ELF file)").arg(path, kind));
    return true;
}

bool TPackContext::SetRunPath(const QString &elf, const QString &runPath)
{
    // DT_RPATH (not RUNPATH): it also serves the libraries that a library loads, and a
    // LD_LIBRARY_PATH of the user's cannot put other versions in front of the disc's.
    return Run(QStringLiteral("patchelf"), {QStringLiteral("--force-rpath"), QStringLiteral("--set-rpath"), runPath, elf});
}
