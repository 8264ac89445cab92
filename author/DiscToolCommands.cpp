/*
 * Carries out each of the tool's commands on the arguments that Run passes on. Each one first
 * takes out its own options with options(), then checks how many disc or source folders are left
 * and throws TUsage when the count is wrong. The work itself is handed to the check, build,
 * preview, pack and new-disc functions; their findings go to err and their requested output to
 * out. Each returns 0 on success and 1 on failure, and "check" returns 1 only when errors were
 * found.
 */
#include "author/DiscToolParts.h"

#include "author/DiscBuild.h"
#include "author/DiscCheck.h"
#include "author/NewDisc.h"
#include "author/Pack.h"
#include "author/Preview.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>

#include <vector>

// The tool's commands: new, check, dump, build, preview, pack.

int TDiscTool::check(QStringList args)
{
    // Filled by options() with the value of --sources, when that option is given.
    QMap<QString, QString> values;
    const QStringList given =
        options(args, {QStringLiteral("--json"), QStringLiteral("--no-music")}, {QStringLiteral("--sources")}, values);
    if (args.size() != 1)
        throw TUsage{QStringLiteral("check takes one disc folder")};
    TCheckOptions opts;
    // Music is decoded unless --no-music is given; the help says it is then only checked to exist.
    opts.DecodeMusic = !given.contains(QLatin1String("--no-music"));
    TDiscSummary summary;
    TProblems problems = CheckDisc(args[0], opts, summary);
    if (values.contains(QStringLiteral("--sources")))
        problems = AtSources(problems, args[0], values[QStringLiteral("--sources")]);
    if (given.contains(QLatin1String("--json"))) {
        // With --json everything goes to out as one document, the summary under "summary"; nothing
        // goes to err.
        m_o.out += problems.Json(args[0], {{QStringLiteral("summary"), summary.Json()}});
    } else {
        // As text, every finding comes first and then one line "DISC: counts; errors, warnings",
        // with the disc's path cleaned (for example "mydisc/" becomes "mydisc").
        m_o.err += problems.Text() + QDir::cleanPath(args[0]).toUtf8() + ": " + summary.Text(problems).toUtf8() + '\n';
    }
    // Warnings alone still give 0.
    return problems.Errors() > 0 ? 1 : 0;
}

int TDiscTool::dump(QStringList args)
{
    QMap<QString, QString> values;
    const QStringList given = options(args, {QStringLiteral("--force")}, {QStringLiteral("--to")}, values);
    if (args.size() != 1)
        throw TUsage{QStringLiteral("dump takes one disc folder")};
    const QString disc = args[0];
    // Every content part is read and converted before anything is printed or written, so a part
    // that cannot be read stops the dump with nothing written.
    std::vector<std::pair<QString, QByteArray>> written;
    for (const TContentPart &p : kContentParts) {
        const QString path = ContentFilePath(disc, p.content);
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            // The message names the file as it sits under the disc, built from the data folder's
            // name, and not the local path ContentFilePath found.
            fail(QDir::cleanPath(disc + QLatin1Char('/') + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(p.content)),
                 QStringLiteral("cannot be read: %1").arg(QFileInfo(path).isFile() ? f.errorString() : QStringLiteral("no such file")));
            return 1;
        }
        // The size is checked before readAll, so a file above the limit is never loaded.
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
    // Every target is checked before the first write, so one existing source stops the whole dump
    // with no file changed.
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
        // QSaveFile replaces a source only on commit, so a failed write leaves that file as it
        // was. Sources written before a later failure stay written.
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
            fail(out.fileName(), QStringLiteral("cannot be written: %1").arg(out.errorString()));
            return 1;
        }
    }
    return 0;
}

int TDiscTool::build(QStringList args)
{
    QMap<QString, QString> values;
    // With no options allowed, any option is an unknown one and throws; only "--" passes.
    options(args, {}, {}, values);
    if (args.size() != 2)
        throw TUsage{QStringLiteral("build takes a sources folder and a disc folder")};
    const QString sources = args[0];
    const QString disc = args[1];
    if (!QFileInfo(sources).isDir()) {
        fail(sources, QStringLiteral("is not a folder"));
        return 1;
    }
    TProblems problems;
    // The disc folder does not have to exist beforehand.
    const bool ok = BuildDisc(sources, disc, problems);
    // The findings are printed whether or not the build succeeded.
    m_o.err += problems.Text();
    return ok ? 0 : 1;
}

int TDiscTool::preview(QStringList args)
{
    QMap<QString, QString> values;
    const QStringList given = options(args, {QStringLiteral("--watch"), QStringLiteral("--boxes")}, {QStringLiteral("--sources")}, values);
    if (args.size() != 1)
        throw TUsage{QStringLiteral("preview takes one disc folder")};
    TPreviewOptions o;
    o.Label = args[0];
    o.Disc = QDir(args[0]).absolutePath();
    o.Watch = given.contains(QLatin1String("--watch"));
    o.Boxes = given.contains(QLatin1String("--boxes"));
    // --sources is refused without --watch, even though without it the findings still move to
    // DISC/src when that folder exists.
    if (values.contains(QStringLiteral("--sources")) && !o.Watch)
        throw TUsage{QStringLiteral("--sources goes with --watch")};
    // Both content files must exist before the player is looked for, so a folder that is not a
    // disc is named as such.
    if (!QFileInfo(ContentFilePath(o.Disc, kMenuFileName)).isFile() || !QFileInfo(ContentFilePath(o.Disc, kSkinFileName)).isFile()) {
        fail(args[0], QStringLiteral("has no Dane/Menu.vnlm and Dane/Skin.vnls: it is not a disc"));
        return 1;
    }
    if (o.Watch) {
        // The sources beside the disc's content, as new makes them, unless named.
        const QString sources = values.value(QStringLiteral("--sources"), QDir(o.Disc).filePath(QStringLiteral("src")));
        if (!QFileInfo(sources).isDir()) {
            fail(sources, QStringLiteral("is not a folder: --watch builds the disc from its sources (--sources FOLDER names them)"));
            return 1;
        }
        o.Sources = QDir(sources).absolutePath();
    } else if (const QString sources = QDir(o.Disc).filePath(QStringLiteral("src")); QFileInfo(sources).isDir()) {
        // The findings go to the sources beside the disc, where there are some.
        o.Sources = sources;
    }
    o.Player = FindPlayer();
    if (o.Player.isEmpty()) {
        fail(QString(), QStringLiteral("the player (vornelle) is not found: set VORNELLE_PLAYER to it"));
        return 1;
    }
    // Findings go through SayNow, so while live is set they reach standard error before the
    // player's window opens. The preview's own result is the exit status.
    return RunPreview(o, [this](const QByteArray &text) { m_o.SayNow(text); });
}

int TDiscTool::pack(QStringList args)
{
    QMap<QString, QString> values;
    const QStringList given = options(args, {QStringLiteral("--uncompressed")},
                                      {QStringLiteral("--player"), QStringLiteral("--decoder"), QStringLiteral("--metafile"),
                                       QStringLiteral("--launcher"), QStringLiteral("--icon"), QStringLiteral("--iso")},
                                      values);
    if (args.size() != 1)
        throw TUsage{QStringLiteral("pack takes one disc folder")};
    TPackOptions o;
    o.Disc = args[0];
    // A value given on the command line wins. Each default is searched for even when a value is
    // given; the decoder, module and launcher are looked for beside the player in effect, which
    // may be the one named by --player.
    o.Player = values.value(QStringLiteral("--player"), FindPlayer());
    o.Decoder = values.value(QStringLiteral("--decoder"), FindDecoder(o.Player));
    o.Metafile = values.value(QStringLiteral("--metafile"), FindMetafileModule(o.Player));
    o.Launcher = values.value(QStringLiteral("--launcher"), FindLauncher(o.Player));
    o.Icon = values.value(QStringLiteral("--icon"));
    o.Iso = values.value(QStringLiteral("--iso"));
    // The image path is made absolute before packing, so it keeps naming the same place relative
    // to the folder the tool was started in.
    if (!o.Iso.isEmpty())
        o.Iso = QFileInfo(o.Iso).absoluteFilePath();
    // Only compression depends on --uncompressed; the option is accepted even without --iso.
    o.Compressed = !given.contains(QStringLiteral("--uncompressed"));
    const TPackResult r = PackDisc(o);
    // The report of what was packed goes to out, line by line; each error goes through fail.
    for (const QString &line : r.Report)
        m_o.out += line.toUtf8() + '\n';
    for (const QString &line : r.Errors)
        fail(QString(), line);
    return r.Ok ? 0 : 1;
}

int TDiscTool::makeNew(QStringList args)
{
    QMap<QString, QString> values;
    options(args, {}, {}, values);
    if (args.size() != 1)
        throw TUsage{QStringLiteral("new takes one disc folder")};
    TProblems problems;
    int files = 0;
    const bool ok = MakeNewDisc(args[0], problems, files);
    m_o.err += problems.Text();
    if (ok) {
        const QString disc = QDir::cleanPath(args[0]);
        // On success the next steps are printed using the cleaned disc path, for example "mydisc"
        // for "mydisc/".
        m_o.out += QStringLiteral("%1: a new disc of %2 files. Edit %1/src/menu.txt and %1/src/skin.txt, then:\n"
                                  "  vornelle-disc build %1/src %1 && vornelle-disc check %1 && vornelle-disc preview %1\n")
                       .arg(disc)
                       .arg(files)
                       .toUtf8();
    }
    return ok ? 0 : 1;
}
