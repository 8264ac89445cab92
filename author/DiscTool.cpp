/*
 * Reads the tool's command line and chooses the command. Options are taken out of the arguments
 * before each command checks what is left, and a usage mistake travels as a thrown TUsage up to
 * Run. Also finds the player and the files that go with it: an environment variable wins, then the
 * player's own folder or its support folder. RunDiscTool puts the decoder and metafile module it
 * finds into the environment before any command runs.
 */
#include "author/DiscToolParts.h"

#include "content/ContentFormat.h"
#include "core/Paths.h"
#include "core/SettingNames.h"
#include "pictures/MetafileModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// The command line: the command, its options and its arguments.

QStringList TDiscTool::options(QStringList &args, const QStringList &flags, const QStringList &withValue,
                               QMap<QString, QString> &values)
{
    // Options given, by name, in command-line order; a repeated option shows up more than once,
    // and for a value option the last value given is kept.
    QStringList given;
    QStringList rest;
    bool ended = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Anything after "--", any word not starting with '-', and a lone "-" stay as arguments,
        // in their order.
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
                throw TUsage{QStringLiteral("%1 needs a value").arg(name)};
            given << name;
        } else {
            // A flag written with "=" (such as "--json=1") is not a flag here, so it ends up at
            // this error unless its name is also a value option.
            throw TUsage{QStringLiteral("unknown option '%1'").arg(a)};
        }
    }
    // The caller's list keeps only the arguments, which is why each command checks args.size()
    // after this call.
    args = rest;
    return given;
}

int TDiscTool::Run(QStringList args)
{
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    // Help and version are looked at before the command's own options are read, so no option
    // mistake can hide them.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        m_o.out += kDiscToolHelp;
        return 0;
    }
    if (command == QLatin1String("--version")) {
        m_o.out += "vornelle-disc " + QByteArray(VORNELLE_VERSION) + '\n';
        return 0;
    }
    // A help option anywhere after the command prints the whole help in place of running it, so
    // "check --help" never checks a disc.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        m_o.out += kDiscToolHelp;
        return 0;
    }
    // Only TUsage is caught here; any other exception leaves Run.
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
        if (command == QLatin1String("new"))
            return makeNew(args);
    } catch (const TUsage &u) {
        return usage(u.message);
    }
    // Reached also when a command is a known word but none of the branches above matched.
    return usage(QStringLiteral("unknown command '%1' (commands: new, check, dump, build, preview, pack, help)").arg(command));
}

QString FindPlayer()
{
    // The path must name an existing regular file that may be executed.
    auto usable = [](const QString &path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.isExecutable();
    };
    const QString fromEnv = qEnvironmentVariable("VORNELLE_PLAYER");
    // An environment variable that is set but names nothing usable gives an empty result; it does
    // not fall back to the other places.
    if (!fromEnv.isEmpty())
        return usable(fromEnv) ? QFileInfo(fromEnv).absoluteFilePath() : QString();
    // applicationDirPath needs an application object, so without one the search skips straight to
    // the built-in path.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vornelle");
        if (usable(beside))
            return beside;
    }
    const QString built = QStringLiteral(VORNELLE_PLAYER_BUILT);
    return usable(built) ? built : QString();
}

namespace {

// A file that goes with the player: beside it, or in the support folder beside it (a packed
// disc's); empty when there is none.
QString besidePlayer(const QString &player, const QString &name, bool executable)
{
    if (player.isEmpty())
        return {};
    // Both places are looked up from the player's real folder, so a relative player path works
    // from any working folder.
    const QDir dir = QFileInfo(player).absoluteDir();
    // The player's own folder is tried first, then the support folder inside it; the first match
    // wins.
    for (const QString &folder : {QString(), QLatin1String(kSupportFolder) + QLatin1Char('/')}) {
        const QFileInfo info(dir.filePath(folder + name));
        // Only the decoder has to be executable; the launcher and the module only need to be
        // regular files.
        if (info.isFile() && (!executable || info.isExecutable()))
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace

QString FindDecoder(const QString &player)
{
    const QString fromEnv = qEnvironmentVariable(SettingName::kDecoder);
    // Here only executability is checked, while the metafile variable below has to name a regular
    // file.
    if (!fromEnv.isEmpty())
        return QFileInfo(fromEnv).isExecutable() ? QFileInfo(fromEnv).absoluteFilePath() : QString();
    return besidePlayer(player, QStringLiteral("vornelle-decode"), true);
}

QString FindLauncher(const QString &player)
{
    return besidePlayer(player, QStringLiteral("vornelle-launcher"), false);
}

QString FindMetafileModule(const QString &player)
{
    const QString fromEnv = qEnvironmentVariable(SettingName::kMetafile);
    if (!fromEnv.isEmpty())
        return QFileInfo(fromEnv).isFile() ? QFileInfo(fromEnv).absoluteFilePath() : QString();
    return besidePlayer(player, QLatin1String(kMetafileModule), false);
}

int RunDiscTool(const QStringList &args, TToolOutput &output)
{
    // check plays each track through the player's own decoder.
    if (qEnvironmentVariableIsEmpty(SettingName::kDecoder)) {
        // The variable is set only when it is still empty, so one chosen by the caller stays, and
        // nothing is set when no decoder is found.
        const QString decoder = FindDecoder(FindPlayer());
        if (!decoder.isEmpty())
            qputenv(SettingName::kDecoder, QFile::encodeName(decoder));
    }
    // So does its check draw metafiles through the player's metafile module.
    if (qEnvironmentVariableIsEmpty(SettingName::kMetafile)) {
        const QString module = FindMetafileModule(FindPlayer());
        if (!module.isEmpty())
            qputenv(SettingName::kMetafile, QFile::encodeName(module));
    }
    TDiscTool tool(output);
    return tool.Run(args);
}

void TToolOutput::SayNow(const QByteArray &text)
{
    // Without live the text waits in err with everything else and comes out only when the caller
    // prints err.
    if (!live) {
        err += text;
        return;
    }
    // The flush makes the text appear at once, before a command (such as preview starting the
    // player) goes on.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}
