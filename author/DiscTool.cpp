#include "author/DiscTool.h"

#include "author/DiscCheck.h"
#include "author/Pack.h"
#include "author/Sources.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {

const char kHelp[] = R"(Usage: vornelle-disc COMMAND [OPTIONS] ARGUMENTS

The disc author's tool for Vornelle 3. A disc is a folder: the player sits in its root,
beside the folder Dane, which holds the menu file Menu.vnlm, the skin file Skin.vnls and
the skin's pictures in Dane/Skin. The two content files are Windows-1250 text with marker
bytes; this tool turns them into readable UTF-8 sources and back, and checks a whole disc.

Commands:
  check [--json] [--no-music] DISC
        Reads DISC as the player does and reports every problem at once, each as
        "file:line: error: text" or "file:line: warning: text" on standard error.
        Errors break the disc or what the player shows: a content field that does not
        convert, levels that stop the menu ("Invalid index") or put items in the wrong
        place, a target, screenshot or music file that is missing or leaves the disc, a
        picture that does not decode, a mask of another size than the background, a
        button without the pictures it asks for, a button or box outside the window, a
        screenshot the viewer refuses, music that does not play, a content file written
        in UTF-8. Warnings work but are probably not meant: a name that matches only when
        letter case is ignored, pictures of one button in different sizes, lines the
        player skips, a level jump. --json prints one JSON document on standard output
        (disc, errors, warnings, problems: severity, file, line, column, message).
        --no-music only checks that the music files exist. Music is decoded without
        any sound (the audio library's silent driver).
        Exit status 0 without errors (warnings allowed), 1 with errors.

  dump [--to FOLDER] [--force] DISC
        Writes DISC/Dane/Menu.vnlm and DISC/Dane/Skin.vnls as readable sources,
        menu.txt and skin.txt, into FOLDER (made when missing), or both to standard
        output without --to. Existing sources are not overwritten without --force.

  build SOURCES DISC
        Writes SOURCES/menu.txt and SOURCES/skin.txt (either or both) into DISC/Dane as
        Menu.vnlm and Skin.vnls, in Windows-1250, byte for byte what dump read. A
        character Windows-1250 cannot hold, an unknown record or field, or a missing
        field is an error at its line and column, and then nothing is written. Content
        the player would stop at (a level that is no number) is a warning at the
        source's line: it is written as it stands.

  preview DISC
        Runs the player on DISC without copying it there: the player is started with
        VORNELLE_ROOT=DISC (see below) and the tool waits until it ends.

  pack [--player PATH] [--iso OUT.iso] DISC
        Makes DISC start on a desktop that has none of the player's libraries: puts the
        player (PATH, default: as preview finds it) into DISC as vornelle, with the
        shared libraries a desktop does not reliably have, Qt's X11 and picture plugins,
        Qt's Polish texts, the skin's fonts and the sound font in DISC/.vornelle (the
        player finds them through a relative run path and DISC/qt.conf). Left to the
        desktop: glibc and the dynamic loader, the X client libraries (libX11, libxcb,
        libXau, libXdmcp, libXext) and GLX (libglvnd), see docs/disc-format.md.
        Also writes DISC/autorun.sh (the desktop's autostart for discs: starts the
        player, through the dynamic loader where it may not be executed) and
        DISC/.xdg-volume-info (the menu's title, an icon from the background). Prints
        what it packed and the glibc version the disc needs. --iso writes an ISO 9660
        image of DISC with Rock Ridge and Joliet (by xorriso), labelled from the title.
        Needs ldd, objdump, patchelf and, for --iso, xorriso.

  help [COMMAND], --help, -h   this text.   --version   the tool's version.

The readable sources (full reference: docs/disc-format.md):
  One record per line of the content file, in the file's order. A record is a keyword at
  the start of a line and its value; its fields follow on indented lines as a name and a
  value. Blank lines and lines starting with # are comments. A value is the rest of the
  line as written (backslashes are plain characters), or a quoted text "..." with the
  escapes \\ \" \t \r and \xHH (one byte of the content file).

  menu.txt                               skin.txt
    line-ends crlf                         line-ends crlf
    version 3.0                            window
    number 1                                   corner -1       (-1: outline from the mask)
    title My disc                              height 420
    item Programs                              width 640
        level 0                            tree-box           (also description-box,
        target BRAK                            top 78           title-box: lines 2 to 4)
        screenshot BRAK                        left 34
        description First line.                height 236
        description Second line.               width 262
    item Setup                             button Close       (button n's pictures are
        level 1                                top 22          Dane/Skin/n_A.bmp normal,
        target Setup\setup.exe                 left 586        n_B.bmp hover, n_C.bmp click)
        screenshot Shots\setup.jpg             height 28
    music Music\tune.ogg                       width 28
    end                                        transparent 1
                                               command 6
                                               hover 1
                                               click 1
                                               target BRAK
                                           fonts
                                               title-font Verdana   (and -size, -colour,
                                               ...                   -style; tree-..., 
                                                                     description-...,
                                                                     tree-background,
                                                                     description-background)

  Item fields: level (0 top, each child one more), target and screenshot (paths relative
  to the disc's root, or BRAK for none; may be left out, meaning BRAK), description (one
  per line, repeated). Paths use \ as the disc's original system did. Any line can also
  be written as: raw "bytes", and a record's line end as an indented line-end crlf|lf|none.

Commands of buttons: 0 nothing, 1 run the selected item's target, 2 show its screenshot,
  3 copy its folder to a disk, 4 open the disc's root, 5 open the button's target (a web
  link when it holds http:\\, else a file of the disc), 6 close, 7 about window,
  8 minimise, 9 music off/on.
Pictures: Dane/Skin/TLO.jpg background (its size should be the window's), TLO_Alpha.jpg
  mask for corner -1 (same size; pixels whose red, green and blue are each at most 100
  are cut away), button pictures as BMP, drawn with their bottom-left pixel's colour left
  out when transparent is 1. Screenshots: bmp, ico, wmf, emf, jpg, jpeg.
Music: any file the audio library plays: ogg, mp3, flac, wav, mid.
Colours: red + 256 * green + 65536 * blue. Style codes: 1 bold, 10 italic, 100 underline,
  1000 strike-out, added up.

Environment:
  VORNELLE_ROOT    read by the player: the disc's root folder in place of its own folder.
  VORNELLE_PLAYER  the player preview starts (default: vornelle beside this tool, then the
                   one it was built with).

Exit status: 0 done, 1 problems found or the work failed, 2 wrong usage.

A round trip:
  vornelle-disc dump mydisc --to src      # src/menu.txt, src/skin.txt
  $EDITOR src/menu.txt
  vornelle-disc build src mydisc
  vornelle-disc check mydisc && vornelle-disc preview mydisc
)";

struct Usage
{
    QString message;
};

class Tool
{
public:
    explicit Tool(TToolOutput &output)
        : m_o(output)
    {
    }

    int Run(QStringList args);

private:
    int check(QStringList args);
    int dump(QStringList args);
    int build(QStringList args);
    int preview(QStringList args);
    int pack(QStringList args);
    int usage(const QString &message)
    {
        m_o.err += "vornelle-disc: " + message.toUtf8() + "\nTry 'vornelle-disc --help'.\n";
        return 2;
    }
    void fail(const QString &file, const QString &message)
    {
        m_o.err += (file.isEmpty() ? QStringLiteral("vornelle-disc") : file).toUtf8() + ": error: " + message.toUtf8() + '\n';
    }
    // Takes the options (each in known) out of args; "--" ends them. Throws Usage.
    QStringList options(QStringList &args, const QStringList &flags, const QStringList &withValue,
                        QMap<QString, QString> &values);

    TToolOutput &m_o;
};

QStringList Tool::options(QStringList &args, const QStringList &flags, const QStringList &withValue,
                          QMap<QString, QString> &values)
{
    QStringList given;
    QStringList rest;
    bool ended = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (ended || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            rest << a;
        } else if (a == QLatin1String("--")) {
            ended = true;
        } else if (flags.contains(a)) {
            given << a;
        } else if (withValue.contains(a.section(QLatin1Char('='), 0, 0))) {
            const QString name = a.section(QLatin1Char('='), 0, 0);
            if (a.contains(QLatin1Char('=')))
                values[name] = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                values[name] = args[++i];
            else
                throw Usage{QStringLiteral("%1 needs a value").arg(name)};
            given << name;
        } else {
            throw Usage{QStringLiteral("unknown option '%1'").arg(a)};
        }
    }
    args = rest;
    return given;
}

int Tool::Run(QStringList args)
{
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        m_o.out += kHelp;
        return 0;
    }
    if (command == QLatin1String("--version")) {
        m_o.out += "vornelle-disc " + QByteArray(VORNELLE_VERSION) + '\n';
        return 0;
    }
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        m_o.out += kHelp;
        return 0;
    }
    try {
        if (command == QLatin1String("check"))
            return check(args);
        if (command == QLatin1String("dump"))
            return dump(args);
        if (command == QLatin1String("build"))
            return build(args);
        if (command == QLatin1String("preview"))
            return preview(args);
        if (command == QLatin1String("pack"))
            return pack(args);
    } catch (const Usage &u) {
        return usage(u.message);
    }
    return usage(QStringLiteral("unknown command '%1' (commands: check, dump, build, preview, pack, help)").arg(command));
}

int Tool::check(QStringList args)
{
    QMap<QString, QString> values;
    const QStringList given = options(args, {QStringLiteral("--json"), QStringLiteral("--no-music")}, {}, values);
    if (args.size() != 1)
        throw Usage{QStringLiteral("check takes one disc folder")};
    TCheckOptions opts;
    opts.DecodeMusic = !given.contains(QLatin1String("--no-music"));
    const TProblems problems = CheckDisc(args[0], opts);
    if (given.contains(QLatin1String("--json")))
        m_o.out += problems.Json(args[0]);
    else
        m_o.err += problems.Text();
    return problems.Errors() > 0 ? 1 : 0;
}

// The local name of a content file of a disc, as the player finds it (letter case ignored).
QString contentPath(const QString &disc, const char *name)
{
    return TContentPath(QDir(disc).absolutePath() + QLatin1Char('/') + QLatin1String(kDataFolder) + QLatin1Char('/')
                        + QLatin1String(name))
        .Local();
}

int Tool::dump(QStringList args)
{
    QMap<QString, QString> values;
    const QStringList given = options(args, {QStringLiteral("--force")}, {QStringLiteral("--to")}, values);
    if (args.size() != 1)
        throw Usage{QStringLiteral("dump takes one disc folder")};
    const QString disc = args[0];
    struct Part
    {
        const char *content;
        const char *source;
        TContentKind kind;
    };
    const Part parts[] = {{kMenuFileName, kMenuSourceName, TContentKind::Menu},
                          {kSkinFileName, kSkinSourceName, TContentKind::Skin}};
    std::vector<std::pair<QString, QByteArray>> written;
    for (const Part &p : parts) {
        const QString path = contentPath(disc, p.content);
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            fail(QDir::cleanPath(disc + QLatin1Char('/') + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(p.content)),
                 QStringLiteral("cannot be read: %1").arg(QFileInfo(path).isFile() ? f.errorString() : QStringLiteral("no such file")));
            return 1;
        }
        if (f.size() > kMaxContentFileSize) {
            fail(path, QStringLiteral("is larger than 256 MiB"));
            return 1;
        }
        written.emplace_back(QLatin1String(p.source), DumpContent(p.kind, f.readAll()));
    }
    if (!values.contains(QStringLiteral("--to"))) {
        for (const auto &[name, text] : written)
            m_o.out += "# ==> " + name.toUtf8() + " <==\n" + text;
        return 0;
    }
    const QString folder = values[QStringLiteral("--to")];
    if (!QDir().mkpath(folder)) {
        fail(folder, QStringLiteral("cannot make the folder"));
        return 1;
    }
    if (!given.contains(QLatin1String("--force"))) {
        for (const auto &[name, text] : written) {
            const QString target = QDir(folder).filePath(name);
            if (QFileInfo::exists(target)) {
                fail(target, QStringLiteral("exists already; nothing was written (--force overwrites it)"));
                return 1;
            }
        }
    }
    for (const auto &[name, text] : written) {
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
            fail(out.fileName(), QStringLiteral("cannot be written: %1").arg(out.errorString()));
            return 1;
        }
    }
    return 0;
}

// Content the player would stop at, found in a built file, as warnings at the source's lines.
struct SourceMapper final : TContentObserver
{
    TProblems &problems;
    QString source;
    const std::vector<int> &lines;

    SourceMapper(TProblems &p, QString s, const std::vector<int> &l)
        : problems(p)
        , source(std::move(s))
        , lines(l)
    {
    }
    void Error(int line, int, const QByteArray &message) override
    {
        const int at = line >= 1 && size_t(line) <= lines.size() ? lines[size_t(line - 1)] : 0;
        problems.Warning(source, at, QStringLiteral("the player stops reading here: %1 (vornelle-disc check tells more)")
                                         .arg(FromAnsi(message)));
    }
};

struct NoFontSink final : TSkinFontSink
{
    void SetFontName(TSkinControl, const QByteArray &) override {}
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};

int Tool::build(QStringList args)
{
    QMap<QString, QString> values;
    options(args, {}, {}, values);
    if (args.size() != 2)
        throw Usage{QStringLiteral("build takes a sources folder and a disc folder")};
    const QString sources = args[0];
    const QString disc = args[1];
    if (!QFileInfo(sources).isDir()) {
        fail(sources, QStringLiteral("is not a folder"));
        return 1;
    }
    struct Part
    {
        const char *content;
        const char *source;
        TContentKind kind;
    };
    const Part parts[] = {{kMenuFileName, kMenuSourceName, TContentKind::Menu},
                          {kSkinFileName, kSkinSourceName, TContentKind::Skin}};
    TProblems problems;
    std::vector<std::pair<QString, QByteArray>> out;
    bool ok = true;
    for (const Part &p : parts) {
        const QString sourcePath = QDir(sources).filePath(QLatin1String(p.source));
        if (!QFileInfo::exists(sourcePath))
            continue;
        QFile f(sourcePath);
        if (!f.open(QIODevice::ReadOnly)) {
            problems.Error(sourcePath, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
            ok = false;
            continue;
        }
        QByteArray binary;
        std::vector<int> lines;
        if (!BuildContent(p.kind, f.readAll(), sourcePath, binary, problems, &lines)) {
            ok = false;
            continue;
        }
        SourceMapper mapper(problems, sourcePath, lines);
        TContentFile file = TContentFile::FromBytes(binary);
        if (p.kind == TContentKind::Menu) {
            TMenuContent menu;
            ParseMenu(file, menu, &mapper);
        } else {
            TSkinContent skin;
            NoFontSink fonts;
            ParseSkin(file, QStringLiteral("/"), skin, fonts, &mapper);
        }
        out.emplace_back(contentPath(disc, p.content), binary);
    }
    if (ok && out.empty()) {
        problems.Error(sources, 0, QStringLiteral("holds neither %1 nor %2").arg(QLatin1String(kMenuSourceName), QLatin1String(kSkinSourceName)));
        ok = false;
    }
    if (ok && !QFileInfo(disc).isDir()) {
        problems.Error(disc, 0, QStringLiteral("is not a folder"));
        ok = false;
    }
    if (ok) {
        const QString data = TContentPath(QDir(disc).absolutePath() + QLatin1Char('/') + QLatin1String(kDataFolder)).Local();
        if (!QDir().mkpath(data)) {
            problems.Error(data, 0, QStringLiteral("cannot make the folder"));
            ok = false;
        }
    }
    // Both files are written only once both are whole, each replacing the old one at once.
    if (ok) {
        for (const auto &[path, bytes] : out) {
            QSaveFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                problems.Error(path, 0, QStringLiteral("cannot be written: %1").arg(f.errorString()));
                ok = false;
                break;
            }
        }
    }
    m_o.err += problems.Text();
    return ok ? 0 : 1;
}

int Tool::preview(QStringList args)
{
    QMap<QString, QString> values;
    options(args, {}, {}, values);
    if (args.size() != 1)
        throw Usage{QStringLiteral("preview takes one disc folder")};
    const QString disc = QDir(args[0]).absolutePath();
    if (!QFileInfo(contentPath(disc, kMenuFileName)).isFile() || !QFileInfo(contentPath(disc, kSkinFileName)).isFile()) {
        fail(args[0], QStringLiteral("has no Dane/Menu.vnlm and Dane/Skin.vnls: it is not a disc"));
        return 1;
    }
    const QString player = FindPlayer();
    if (player.isEmpty()) {
        fail(QString(), QStringLiteral("the player (vornelle) is not found: set VORNELLE_PLAYER to it"));
        return 1;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNELLE_ROOT"), disc);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProgram(player);
    process.setArguments({});
    process.start();
    if (!process.waitForStarted(-1)) {
        fail(player, QStringLiteral("cannot be started: %1").arg(process.errorString()));
        return 1;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) {
        fail(player, QStringLiteral("ended abnormally: %1").arg(process.errorString()));
        return 1;
    }
    return process.exitCode() == 0 ? 0 : 1;
}

int Tool::pack(QStringList args)
{
    QMap<QString, QString> values;
    options(args, {}, {QStringLiteral("--player"), QStringLiteral("--iso")}, values);
    if (args.size() != 1)
        throw Usage{QStringLiteral("pack takes one disc folder")};
    TPackOptions o;
    o.Disc = args[0];
    o.Player = values.value(QStringLiteral("--player"), FindPlayer());
    o.Iso = values.value(QStringLiteral("--iso"));
    if (!o.Iso.isEmpty())
        o.Iso = QFileInfo(o.Iso).absoluteFilePath();
    const TPackResult r = PackDisc(o);
    for (const QString &line : r.Report)
        m_o.out += line.toUtf8() + '\n';
    for (const QString &line : r.Errors)
        fail(QString(), line);
    return r.Ok ? 0 : 1;
}

} // namespace

QString FindPlayer()
{
    auto usable = [](const QString &path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.isExecutable();
    };
    const QString fromEnv = qEnvironmentVariable("VORNELLE_PLAYER");
    if (!fromEnv.isEmpty())
        return usable(fromEnv) ? QFileInfo(fromEnv).absoluteFilePath() : QString();
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vornelle");
        if (usable(beside))
            return beside;
    }
    const QString built = QStringLiteral(VORNELLE_PLAYER_BUILT);
    return usable(built) ? built : QString();
}

int RunDiscTool(const QStringList &args, TToolOutput &output)
{
    Tool tool(output);
    return tool.Run(args);
}
