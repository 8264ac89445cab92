#include "author/PackLibraries.h"

#include "author/Pack.h"
#include "author/PackContext.h"
#include "audio/SdlLibrary.h"
#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QVersionNumber>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>

namespace {

// What ldd lists that is no library to pack: the kernel's. Everything else the player and its
// plugins need goes into the disc, the C library, the X client libraries and GLX's dispatch
// included: a library of the machine's is built against the machine's C library, which the
// player does not use. The dynamic loader is packed by a step of its own (it is no dependency
// ldd resolves).
const struct
{
    const char *soname;
    const char *reason;
} kLeftToSystem[] = {
    {"linux-vdso.so.1", "provided by the kernel"},
    {"linux-gate.so.1", "provided by the kernel"},
};

// The C library's parts: packed as they are, with no run path of their own (they need nothing
// but each other, which the loader has loaded first), since a changed C library is not worth
// the risk.
const char *const kCLibrary[] = {"libc.so.6",      "libm.so.6",   "libpthread.so.0", "libdl.so.2",
                                 "librt.so.1",     "libresolv.so.2", "libutil.so.1", "libanl.so.1",
                                 "libmvec.so.1",   "libBrokenLocale.so.1", "libnsl.so.1", "libnss_files.so.2",
                                 "libnss_dns.so.2", "libthread_db.so.1"};

// Libraries that the player and its decoder open themselves when they first need them
// (dlopen), by soname: ldd does not see them. Each goes into the disc with what it needs, as
// their own libraries do, and they find it there by their run path.
const struct
{
    const char *soname;
    const char *use;
} kOpenedWhenNeeded[] = {
    {kSdlSoname, "the sound output, opened when music first plays"},
    // As decoder/Libraries.h names them (the decoder is another program; pack-check's lean
    // roots, which have neither, prove that the disc brings them).
    {"libfluidsynth.so.3", "the MIDI synthesizer, opened by the decoder for a MIDI track"},
    {"libmodplug.so.1", "the tracker-module library, opened by the decoder for a module"},
};

// Where this machine's dynamic loader finds a library, as it would for the player; empty when
// it finds none.
QString hostLibrary(const char *soname)
{
    void *library = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return {};
    link_map *map = nullptr;
    QString path;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = QFile::decodeName(map->l_name);
    dlclose(library);
    return path;
}

// Qt's plugins that the player loads: the X11 platform and the picture formats of Qt's own
// that a disc's pictures may reach. No GL integration: the player draws with the raster
// engine and tells the platform so (QT_XCB_GL_INTEGRATION=none).
const char *const kPluginFolders[] = {"platforms", "imageformats"};
const char *const kPlatformPlugins[] = {"libqxcb.so"};

} // namespace

bool LeftToSystem(const QString &soname)
{
    for (const auto &row : kLeftToSystem) {
        if (soname == QLatin1String(row.soname))
            return true;
    }
    return IsDynamicLoaderName(soname);
}

bool IsCLibraryPart(const QString &soname)
{
    for (const char *part : kCLibrary) {
        if (soname == QLatin1String(part))
            return true;
    }
    return false;
}

TLibraryPacker::TLibraryPacker(TPackContext &pack)
    : m_c(pack)
{
}

bool TLibraryPacker::ReadLoader(const QString &player)
{
    QByteArray interp;
    if (!m_c.Run(QStringLiteral("patchelf"), {QStringLiteral("--print-interpreter"), player}, &interp))
        return false;
    m_interpreter = QString::fromLocal8Bit(interp).trimmed();
    return true;
}

bool TLibraryPacker::Resolve(const QStringList &programs)
{
    for (const QString &program : programs) {
        if (!needs(program))
            return false;
    }
    return addOpenedWhenNeeded();
}

bool TLibraryPacker::Add()
{
    return addPlugins() && addLibraries() && addLoader();
}

bool TLibraryPacker::CheckCLibrary(const QStringList &programs)
{
    m_elves = programs + m_elves;
    m_glibcNeeded = glibcNeeded();
    if (!m_c.Result().Errors.isEmpty())
        return false;
    m_glibcPacked = QString::fromLatin1(gnu_get_libc_version());
    if (!m_glibcNeeded.isEmpty() && QVersionNumber::fromString(m_glibcNeeded) > QVersionNumber::fromString(m_glibcPacked))
        return m_c.Fail(QStringLiteral("the packed files need glibc %1, and this machine's, which the disc brings, is %2: pack on a "
                                       "machine with the glibc the player was built against")
                            .arg(m_glibcNeeded, m_glibcPacked));
    return true;
}

QString TLibraryPacker::CLibraryReport() const
{
    return QStringLiteral("C library: glibc %1 and its dynamic loader, packed (the packed files need %2); "
                          "the disc takes nothing of a desktop's own but the kernel (x86-64 Linux 3.2 or later), "
                          "the X server and the sound server")
        .arg(m_glibcPacked, m_glibcNeeded.isEmpty() ? QStringLiteral("any") : m_glibcNeeded);
}

bool TLibraryPacker::needs(const QString &elf)
{
    QByteArray out;
    if (!m_c.Run(QStringLiteral("ldd"), {elf}, &out))
        return false;
    static const QRegularExpression resolved(QStringLiteral("^\\s*(\\S+)\\s+=>\\s+(/\\S+)"));
    static const QRegularExpression missing(QStringLiteral("^\\s*(\\S+)\\s+=>\\s+not found"));
    for (const QString &line : QString::fromLocal8Bit(out).split(QLatin1Char('\n'))) {
        const auto m = resolved.match(line);
        if (m.hasMatch()) {
            if (!LeftToSystem(m.captured(1)))
                m_libs.emplace(m.captured(1), m.captured(2));
            continue;
        }
        const auto n = missing.match(line);
        if (n.hasMatch())
            return m_c.Fail(QStringLiteral("%1 needs %2, which this machine does not have").arg(elf, n.captured(1)));
    }
    return true;
}

bool TLibraryPacker::addOpenedWhenNeeded()
{
    for (const auto &row : kOpenedWhenNeeded) {
        const QString path = hostLibrary(row.soname);
        if (!path.startsWith(QLatin1Char('/')))
            return m_c.Fail(QStringLiteral("%1 (%2) is not found on this machine").arg(QLatin1String(row.soname), QLatin1String(row.use)));
        m_libs.emplace(QLatin1String(row.soname), path);
        if (!needs(path))
            return false;
    }
    return true;
}

bool TLibraryPacker::addPlugins()
{
    const QString from = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const char *folder : kPluginFolders) {
        const QDir dir(from + QLatin1Char('/') + QLatin1String(folder));
        QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
        if (QLatin1String(folder) == QLatin1String("platforms")) {
            files.clear();
            for (const char *p : kPlatformPlugins)
                files << QLatin1String(p);
        }
        for (const QString &file : files) {
            const QString source = dir.filePath(file);
            if (!QFileInfo(source).isFile())
                return m_c.Fail(QStringLiteral("Qt's plugin %1 is missing (Debian package qt6-base-dev or its runtime)").arg(source));
            const QString target = m_c.Support() + QStringLiteral("plugins/") + QLatin1String(folder) + QLatin1Char('/') + file;
            if (!m_c.CopyFile(source, target, kReadable))
                return false;
            if (!needs(source) || !m_c.SetRunPath(target, QStringLiteral("$ORIGIN/../../lib")))
                return false;
            m_elves << target;
        }
    }
    return true;
}

bool TLibraryPacker::addLibraries()
{
    for (const auto &[soname, path] : m_libs) {
        const QString target = m_c.Support() + QStringLiteral("lib/") + soname;
        if (!m_c.CopyFile(path, target, kReadable))
            return false;
        if (!IsCLibraryPart(soname) && !m_c.SetRunPath(target, QStringLiteral("$ORIGIN")))
            return false;
        m_elves << target;
    }
    return true;
}

bool TLibraryPacker::addLoader()
{
    // The launcher starts the player through this one (by this name): the loader and the C
    // library come from the same machine, the one the player was built on.
    const QFileInfo loader(m_interpreter);
    if (loader.fileName() != QLatin1String(kLoaderName))
        return m_c.Fail(QStringLiteral("the player names the dynamic loader %1; a disc starts %2 (x86-64 only)")
                        .arg(m_interpreter, QLatin1String(kLoaderName)));
    if (!loader.isFile())
        return m_c.Fail(QStringLiteral("the dynamic loader %1 is not found").arg(m_interpreter));
    return m_c.CopyFile(loader.canonicalFilePath(), m_c.Support() + QStringLiteral("lib/") + QLatin1String(kLoaderName), kRunnable);
}

QString TLibraryPacker::glibcNeeded()
{
    QStringList versions;
    static const QRegularExpression glibc(QStringLiteral("\\bGLIBC_([0-9.]+)\\b"));
    for (const QString &elf : std::as_const(m_elves)) {
        QByteArray out;
        if (!m_c.Run(QStringLiteral("objdump"), {QStringLiteral("-p"), elf}, &out))
            return {};
        auto it = glibc.globalMatch(QString::fromLatin1(out));
        while (it.hasNext())
            versions << it.next().captured(1);
    }
    return MaxGlibcVersion(versions);
}

QString MaxGlibcVersion(const QStringList &versions)
{
    QVersionNumber best;
    QString text;
    for (const QString &v : versions) {
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (!n.isNull() && n > best) {
            best = n;
            text = v;
        }
    }
    return text;
}
