#include "author/Packer.h"

#include "audio/SdlLibrary.h"
#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QVersionNumber>

#include <dlfcn.h>
#include <link.h>

// The player's libraries and Qt's plugins: which go into the disc, which are left to the
// user's machine, and the glibc the packed files need.

namespace {

// Libraries that the packed player takes from the user's machine, and why. Everything else
// that ldd resolves for the player and its plugins goes into the disc.
const struct
{
    const char *soname;
    const char *reason;
} kLeftToSystem[] = {
    // The C library and its parts: they must match the dynamic loader that starts the
    // program, which is always the machine's own.
    {"linux-vdso.so.1", "provided by the kernel"},
    {"ld-linux-x86-64.so.2", "the dynamic loader: always the machine's"},
    {"ld-linux.so.2", "the dynamic loader: always the machine's"},
    {"ld-linux-aarch64.so.1", "the dynamic loader: always the machine's"},
    {"libc.so.6", "glibc: must match the machine's loader"},
    {"libm.so.6", "glibc"},
    {"libpthread.so.0", "glibc"},
    {"libdl.so.2", "glibc"},
    {"librt.so.1", "glibc"},
    {"libresolv.so.2", "glibc"},
    {"libutil.so.1", "glibc"},
    {"libanl.so.1", "glibc"},
    {"libmvec.so.1", "glibc"},
    {"libBrokenLocale.so.1", "glibc"},
    {"libnsl.so.1", "glibc"},
    {"libnss_files.so.2", "glibc"},
    {"libnss_dns.so.2", "glibc"},
    // The X client libraries: every X11 or XWayland session has them, and they speak the
    // protocol of the machine's own server.
    {"libX11.so.6", "X client library of every X11/XWayland desktop"},
    {"libX11-xcb.so.1", "X client library of every X11/XWayland desktop"},
    {"libxcb.so.1", "X protocol library of every X11/XWayland desktop"},
    {"libXau.so.6", "X authorisation: part of the X client libraries"},
    {"libXdmcp.so.6", "X display manager protocol: part of the X client libraries"},
    {"libXext.so.6", "common X extensions: part of the X client libraries"},
    // GLX through libglvnd: installed with every X server (Xorg, XWayland, Xvfb all need
    // it) and tied to the machine's graphics driver. libEGL.so.1 and libOpenGL.so.0 are not
    // always there (an X server alone does not bring them): they are packed, and reach the
    // machine's driver through libglvnd's vendor files as the system's copies would.
    {"libGL.so.1", "GLX dispatch (libglvnd): installed with every X server"},
    {"libGLX.so.0", "GLX dispatch (libglvnd): installed with every X server"},
    {"libGLdispatch.so.0", "libglvnd's core: installed with every X server"},
};

// Libraries that the player opens itself when it first needs them (dlopen), by soname: ldd
// does not see them. Each goes into the disc with what it needs, as the player's own
// libraries do, and the player finds it there by its run path.
const struct
{
    const char *soname;
    const char *use;
} kOpenedWhenNeeded[] = {
    {kSdlSoname, "the sound output, opened when music first plays"},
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

// Qt's plugins that the player loads: the X11 platform, its GL integrations, and the
// picture formats of Qt's own that a disc's pictures may reach.
const char *const kPluginFolders[] = {"platforms", "xcbglintegrations", "imageformats"};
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

bool TPacker::needs(const QString &elf, std::map<QString, QString> &libs)
{
    QByteArray out;
    if (!run(QStringLiteral("ldd"), {elf}, &out))
        return false;
    static const QRegularExpression resolved(QStringLiteral("^\\s*(\\S+)\\s+=>\\s+(/\\S+)"));
    static const QRegularExpression missing(QStringLiteral("^\\s*(\\S+)\\s+=>\\s+not found"));
    for (const QString &line : QString::fromLocal8Bit(out).split(QLatin1Char('\n'))) {
        const auto m = resolved.match(line);
        if (m.hasMatch()) {
            if (!LeftToSystem(m.captured(1)))
                libs.emplace(m.captured(1), m.captured(2));
            continue;
        }
        const auto n = missing.match(line);
        if (n.hasMatch())
            return fail(QStringLiteral("%1 needs %2, which this machine does not have").arg(elf, n.captured(1)));
    }
    return true;
}

bool TPacker::addOpenedWhenNeeded(std::map<QString, QString> &libs)
{
    for (const auto &row : kOpenedWhenNeeded) {
        const QString path = hostLibrary(row.soname);
        if (!path.startsWith(QLatin1Char('/')))
            return fail(QStringLiteral("%1 (%2) is not found on this machine").arg(QLatin1String(row.soname), QLatin1String(row.use)));
        libs.emplace(QLatin1String(row.soname), path);
        if (!needs(path, libs))
            return false;
    }
    return true;
}

bool TPacker::setRunPath(const QString &elf, const QString &runPath)
{
    // DT_RPATH (not RUNPATH): it also serves the libraries that a library loads, and a
    // LD_LIBRARY_PATH of the user's cannot put other versions in front of the disc's.
    return run(QStringLiteral("patchelf"), {QStringLiteral("--force-rpath"), QStringLiteral("--set-rpath"), runPath, elf});
}

bool TPacker::addPlugins(std::map<QString, QString> &libs)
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
                return fail(QStringLiteral("Qt's plugin %1 is missing (Debian package qt6-base-dev or its runtime)").arg(source));
            const QString target = m_support + QStringLiteral("plugins/") + QLatin1String(folder) + QLatin1Char('/') + file;
            if (!copyFile(source, target, kReadable))
                return false;
            if (!needs(source, libs) || !setRunPath(target, QStringLiteral("$ORIGIN/../../lib")))
                return false;
            m_elves << target;
        }
    }
    return true;
}

bool TPacker::addLibraries(const std::map<QString, QString> &libs)
{
    for (const auto &[soname, path] : libs) {
        const QString target = m_support + QStringLiteral("lib/") + soname;
        if (!copyFile(path, target, kReadable))
            return false;
        if (!setRunPath(target, QStringLiteral("$ORIGIN")))
            return false;
        m_elves << target;
    }
    return true;
}

QString TPacker::glibcNeeded()
{
    QStringList versions;
    static const QRegularExpression glibc(QStringLiteral("\\bGLIBC_([0-9.]+)\\b"));
    for (const QString &elf : std::as_const(m_elves)) {
        QByteArray out;
        if (!run(QStringLiteral("objdump"), {QStringLiteral("-p"), elf}, &out))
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
