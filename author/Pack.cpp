#include "author/Pack.h"

#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "platform/Ansi.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVersionNumber>

#include <map>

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

// Qt's plugins that the player loads: the X11 platform, its GL integrations, and the
// picture formats of Qt's own that a disc's pictures may reach.
const char *const kPluginFolders[] = {"platforms", "xcbglintegrations", "imageformats"};
const char *const kPlatformPlugins[] = {"libqxcb.so"};

// The font families that the skin's font names map to (FontFamilyFor), as file name starts
// in Debian's font folders.
const char *const kFontFiles[] = {"LiberationSans", "LiberationSerif", "LiberationMono", "DejaVuSans.", "DejaVuSans-",
                                  "DejaVuSansCondensed"};

const char kQtConf[] = R"([Paths]
Prefix = .vornelle
Libraries = lib
Plugins = plugins
Translations = translations
)";

class Packer
{
public:
    explicit Packer(const TPackOptions &o)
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
    // Resolves the libraries an ELF file needs: soname -> path, by ldd.
    bool needs(const QString &elf, std::map<QString, QString> &libs);
    bool setRunPath(const QString &elf, const QString &runPath);
    bool addPlugins(std::map<QString, QString> &libs);
    bool addLibraries(const std::map<QString, QString> &libs);
    bool addFonts();
    bool addSoundFont();
    bool addTranslations();
    bool addAutorun();
    bool addVolumeInfo();
    bool makeIso();
    QString glibcNeeded();
    qint64 sizeOf(const QString &path) const;

    const TPackOptions &m_o;
    TPackResult m_r;
    QString m_disc;
    QString m_support;
    QString m_title;
    QString m_interpreter;
    QStringList m_elves;  // every ELF file packed, for the glibc check
};

bool Packer::run(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return fail(QStringLiteral("%1 cannot be started: %2 (Debian package %3)")
                        .arg(program, p.errorString(),
                             program == QLatin1String("xorriso") ? QStringLiteral("xorriso")
                             : program == QLatin1String("patchelf") ? QStringLiteral("patchelf")
                                                                     : QStringLiteral("binutils or libc-bin")));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return fail(QStringLiteral("%1 did not finish").arg(program));
    }
    const QByteArray output = p.readAllStandardOutput();
    if (out)
        *out = output;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QByteArray said = (out ? p.readAllStandardError() : output).trimmed();
        return fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(said.right(2000))));
    }
    return true;
}

bool Packer::copyFile(const QString &from, const QString &to, QFile::Permissions mode)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be read: %2").arg(from, in.errorString()));
    return writeFile(to, in.readAll(), mode);
}

bool Packer::writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    QFile::setPermissions(path, mode);
    return true;
}

bool Packer::needs(const QString &elf, std::map<QString, QString> &libs)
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

bool Packer::setRunPath(const QString &elf, const QString &runPath)
{
    // DT_RPATH (not RUNPATH): it also serves the libraries that a library loads, and a
    // LD_LIBRARY_PATH of the user's cannot put other versions in front of the disc's.
    return run(QStringLiteral("patchelf"), {QStringLiteral("--force-rpath"), QStringLiteral("--set-rpath"), runPath, elf});
}

bool Packer::addPlugins(std::map<QString, QString> &libs)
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
            if (!copyFile(source, target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
                return false;
            if (!needs(source, libs) || !setRunPath(target, QStringLiteral("$ORIGIN/../../lib")))
                return false;
            m_elves << target;
        }
    }
    return true;
}

bool Packer::addLibraries(const std::map<QString, QString> &libs)
{
    for (const auto &[soname, path] : libs) {
        const QString target = m_support + QStringLiteral("lib/") + soname;
        if (!copyFile(path, target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return false;
        if (!setRunPath(target, QStringLiteral("$ORIGIN")))
            return false;
        m_elves << target;
    }
    return true;
}

bool Packer::addFonts()
{
    int found = 0;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        bool wanted = false;
        for (const char *start : kFontFiles)
            wanted = wanted || name.startsWith(QLatin1String(start));
        if (!wanted || names.contains(name))
            continue;
        names << name;
        if (!copyFile(path, m_support + QStringLiteral("fonts/") + name,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return false;
        ++found;
    }
    if (found == 0)
        return fail(QStringLiteral("no font of the skin's families is installed (Debian packages fonts-liberation2, fonts-dejavu-core)"));
    m_r.Report << QStringLiteral("fonts: %1 files").arg(found);
    return true;
}

bool Packer::addSoundFont()
{
    const QDir dir(QStringLiteral("/usr/share/sounds/sf2"));
    QStringList candidates{QStringLiteral("TimGM6mb.sf2"), QStringLiteral("default-GM.sf2")};
    candidates += dir.entryList({QStringLiteral("*.sf2")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : std::as_const(candidates)) {
        const QFileInfo info(dir, name);
        if (info.isFile() && info.isReadable()) {
            m_r.Report << QStringLiteral("sound font: %1").arg(info.canonicalFilePath());
            return copyFile(info.canonicalFilePath(), m_support + QStringLiteral("sf2/") + info.fileName(),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    m_r.Report << QStringLiteral("sound font: none installed (Debian package timgm6mb-soundfont): MIDI music will be silent");
    return true;
}

bool Packer::addTranslations()
{
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pl.qm");
    if (!QFileInfo(qm).isFile()) {
        m_r.Report << QStringLiteral("Qt's Polish texts: not installed (Debian package qt6-translations-l10n)");
        return true;
    }
    return copyFile(qm, m_support + QStringLiteral("translations/qtbase_pl.qm"),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool Packer::addAutorun()
{
    // Desktops run it with /bin/sh after asking the user, so it needs no execute permission
    // itself; it starts the player and nothing else.
    const QByteArray script = QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Starts the disc's menu. A desktop runs this file with /bin/sh when the disc is\n"
        "# inserted (after asking); it needs no execute permission of its own. Where the disc\n"
        "# gives the player no execute permission (burned without Rock Ridge, mounted noexec),\n"
        "# the player is started through the system's dynamic loader.\n"
        "root=$(cd \"$(dirname \"$0\")\" && pwd) || exit 1\n"
        "cd \"$root\" || exit 1\n"
        "if [ -x \"$root/vornelle\" ]; then\n"
        "  exec \"$root/vornelle\"\n"
        "fi\n"
        "exec ") + m_interpreter.toLocal8Bit() + QByteArrayLiteral(" \"$root/vornelle\"\n");
    return writeFile(m_disc + QStringLiteral("autorun.sh"), script,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                         | QFile::ReadOther | QFile::ExeOther);
}

bool Packer::addVolumeInfo()
{
    // The desktop shows the volume by this name and icon (IconFile: a path from the root).
    const QString background = TContentPath(m_disc + QStringLiteral("Dane/Skin/TLO.jpg")).Local();
    QImage picture = QFileInfo(background).isFile() ? DecodeJpegFile(background) : QImage();
    QString iconLine;
    if (!picture.isNull()) {
        const QImage icon = picture.scaled(128, 128, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                .copy(QRect(0, 0, 128, 128));
        const QString path = m_support + QStringLiteral("icon.png");
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !icon.save(&out, "PNG") || !out.commit())
            return fail(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        iconLine = QStringLiteral("IconFile=.vornelle/icon.png\n");
    } else {
        m_r.Report << QStringLiteral("icon: the background picture does not decode; the volume gets none");
    }
    QString name = m_title;
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Volume Info]\nName=%1\n%2").arg(name, iconLine);
    return writeFile(m_disc + QStringLiteral(".xdg-volume-info"), text.toUtf8(),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool Packer::makeIso()
{
    const QString label = IsoVolumeLabel(m_title);
    QFile::remove(m_o.Iso);
    // -r: Rock Ridge with modes made readable by all (execute bits kept, owner root);
    // -J with long names: Joliet for Windows readers; hidden files included.
    QByteArray out;
    if (!run(QStringLiteral("xorriso"),
             {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-r"),
              QStringLiteral("-J"), QStringLiteral("-joliet-long"), QStringLiteral("-V"), label, QStringLiteral("-o"),
              m_o.Iso, m_disc},
             &out, 600000))
        return false;
    m_r.Report << QStringLiteral("ISO image: %1 (%2 MiB, volume %3)")
                      .arg(m_o.Iso)
                      .arg(QFileInfo(m_o.Iso).size() / 1048576.0, 0, 'f', 1)
                      .arg(label);
    return true;
}

QString Packer::glibcNeeded()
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

qint64 Packer::sizeOf(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

TPackResult Packer::Run()
{
    m_disc = QDir(m_o.Disc).absolutePath() + QLatin1Char('/');
    const QString menu = TContentPath(m_disc + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kMenuFileName)).Local();
    const QString skin = TContentPath(m_disc + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kSkinFileName)).Local();
    if (!QFileInfo(menu).isFile() || !QFileInfo(skin).isFile()) {
        fail(QStringLiteral("%1 has no Dane/Menu.vnlm and Dane/Skin.vnls: it is not a disc").arg(m_o.Disc));
        return m_r;
    }
    if (m_o.Player.isEmpty() || !QFileInfo(m_o.Player).isFile()) {
        fail(QStringLiteral("the player (vornelle) is not found: give it with --player"));
        return m_r;
    }
    {
        QFile f(menu);
        if (f.open(QIODevice::ReadOnly)) {
            TContentFile file = TContentFile::FromBytes(f.read(kMaxContentFileSize));
            TMenuContent content;
            ParseMenu(file, content);
            m_title = FromAnsi(content.Title).trimmed();
        }
        if (m_title.isEmpty())
            m_title = QDir(m_disc).dirName();
    }

    // The player is read whole first: it may be the disc's own vornelle, replaced below.
    QFile player(m_o.Player);
    if (!player.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("%1 cannot be read: %2").arg(m_o.Player, player.errorString()));
        return m_r;
    }
    const QByteArray playerBytes = player.readAll();
    if (!playerBytes.startsWith("\x7f" "ELF")) {
        fail(QStringLiteral("%1 is not a program of this system (no ELF file)").arg(m_o.Player));
        return m_r;
    }

    m_support = m_disc + QLatin1String(kSupportFolder) + QLatin1Char('/');
    if (QFileInfo::exists(m_support) && !QDir(m_support).removeRecursively()) {
        fail(QStringLiteral("%1 cannot be replaced").arg(m_support));
        return m_r;
    }
    const QString target = m_disc + QStringLiteral("vornelle");
    std::map<QString, QString> libs;
    QByteArray interp;
    const bool ok = needs(m_o.Player, libs) && run(QStringLiteral("patchelf"), {QStringLiteral("--print-interpreter"), m_o.Player}, &interp)
                    && writeFile(target, playerBytes,
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                     | QFile::ReadOther | QFile::ExeOther)
                    && run(QStringLiteral("strip"), {QStringLiteral("--strip-debug"), target})
                    && setRunPath(target, QStringLiteral("$ORIGIN/.vornelle/lib")) && addPlugins(libs) && addLibraries(libs)
                    && writeFile(m_disc + QStringLiteral("qt.conf"), kQtConf,
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
                    && addTranslations() && addFonts() && addSoundFont();
    if (!ok)
        return m_r;
    m_interpreter = QString::fromLocal8Bit(interp).trimmed();
    m_elves.prepend(target);
    if (!addAutorun() || !addVolumeInfo())
        return m_r;

    const QString glibc = glibcNeeded();
    if (!m_r.Errors.isEmpty())
        return m_r;
    m_r.Report.prepend(QStringLiteral("glibc needed: %1 or later (the highest GLIBC_ symbol version of the packed files)")
                           .arg(glibc.isEmpty() ? QStringLiteral("any") : glibc));
    m_r.Report.prepend(QStringLiteral("packed %1: player %2 MiB, libraries %3 (%4 MiB), plugins %5 MiB, fonts %6 MiB, sound font %7 MiB; disc %8 MiB")
                           .arg(m_o.Disc)
                           .arg(sizeOf(target) / 1048576.0, 0, 'f', 1)
                           .arg(libs.size())
                           .arg(sizeOf(m_support + QStringLiteral("lib")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("plugins")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("fonts")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_support + QStringLiteral("sf2")) / 1048576.0, 0, 'f', 1)
                           .arg(sizeOf(m_disc) / 1048576.0, 0, 'f', 1));
    if (!m_o.Iso.isEmpty() && !makeIso())
        return m_r;
    m_r.Ok = true;
    return m_r;
}

} // namespace

bool LeftToSystem(const QString &soname)
{
    for (const auto &row : kLeftToSystem) {
        if (soname == QLatin1String(row.soname))
            return true;
    }
    return IsDynamicLoaderName(soname);
}

QString IsoVolumeLabel(const QString &title)
{
    // Polish letters that do not decompose into a base letter and a mark.
    QString text = title;
    text.replace(QChar(0x0141), QLatin1Char('L')).replace(QChar(0x0142), QLatin1Char('l'));
    text = text.normalized(QString::NormalizationForm_KD);
    QString label;
    for (const QChar c : std::as_const(text)) {
        if (c.isMark())
            continue;
        const char16_t u = c.toUpper().unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            label += QChar(u);
        else if (!label.isEmpty() && !label.endsWith(QLatin1Char('_')))
            label += QLatin1Char('_');
    }
    while (label.endsWith(QLatin1Char('_')))
        label.chop(1);
    label = label.left(32);
    while (label.endsWith(QLatin1Char('_')))
        label.chop(1);
    return label.isEmpty() ? QStringLiteral("VORNELLE") : label;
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

TPackResult PackDisc(const TPackOptions &options)
{
    Packer packer(options);
    return packer.Run();
}
