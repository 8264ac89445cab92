/*
 * Turns each readable source that is present into its binary content file through BuildContent.
 * That binary is then parsed again as the player reads it, so content the player would stop at
 * comes back as a warning at the source line. The results are written with QSaveFile only after
 * every source has built and the disc and data folders are in place. AtSources goes the other way:
 * it rebuilds each source, and where the result equals the content file on disc byte for byte, it
 * moves a check's findings at that file's lines to the source lines recorded for them.
 */
#include "author/DiscBuild.h"

#include "author/Sources.h"
#include "content/Ansi.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <tuple>
#include <vector>

namespace {

// Content the player would stop at, found in a built file, as warnings at the source's lines:
// the field's own line and column where the field was written, else its record's line.
struct SourceMapper final : TContentObserver
{
    TProblems &problems;
    QString source;
    const std::vector<TSourcePlace> &places;

    SourceMapper(TProblems &p, QString s, const std::vector<TSourcePlace> &l)
        : problems(p)
        , source(std::move(s))
        , places(l)
    {
    }
    void Error(int line, int field, ErrorKind, const QByteArray &message) override
    {
        int at = 0;
        int column = 0;
        if (line >= 1 && size_t(line) <= places.size()) {
            const TSourcePlace &place = places[size_t(line - 1)];
            at = place.Line;
            if (field >= 1 && size_t(field) <= place.Fields.size() && place.Fields[size_t(field - 1)].first > 0)
                std::tie(at, column) = place.Fields[size_t(field - 1)];
        }
        problems.Warning(source, at,
                         QStringLiteral("the player stops reading here: %1 (vornelle-disc check tells more)").arg(FromAnsi(message)),
                         column);
    }
};

} // namespace

QString ContentFilePath(const QString &disc, const char *name)
{
    return TContentPath(DataFolderPath(QDir(disc).absolutePath() + QLatin1Char('/')) + QLatin1String(name)).Local();
}

bool BuildDisc(const QString &sources, const QString &disc, TProblems &problems)
{
    std::vector<std::pair<QString, QByteArray>> out;
    bool ok = true;
    // A missing source is skipped, so either source may be absent. A source that cannot be read or
    // built marks the build failed, but the loop goes on so every source's problems are reported.
    for (const TContentPart &p : kContentParts) {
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
        std::vector<TSourcePlace> places;
        if (!BuildContent(p.kind, f.readAll(), sourcePath, binary, problems, places)) {
            ok = false;
            continue;
        }
        // The parse results are thrown away; only the mapper's warnings matter, and they never
        // fail the build.
        SourceMapper mapper(problems, sourcePath, places);
        TContentFile file = TContentFile::FromBytes(binary);
        if (p.kind == TContentKind::Menu) {
            TMenuContent menu;
            ParseMenu(file, menu, &mapper);
        } else {
            TSkinContent skin;
            TNoFonts fonts;
            ParseSkin(file, QStringLiteral("/"), skin, fonts, &mapper);
        }
        // The content is only collected here, so a failure further on leaves the disc's files as
        // they were.
        out.emplace_back(ContentFilePath(disc, p.content), binary);
    }
    if (ok && out.empty()) {
        problems.Error(sources, 0, QStringLiteral("holds neither %1 nor %2").arg(QLatin1String(kMenuSourceName), QLatin1String(kSkinSourceName)));
        ok = false;
    }
    // A disc folder that is not there yet is made (below, with its data folder); something
    // else of that name is not replaced.
    if (ok && QFileInfo::exists(disc) && !QFileInfo(disc).isDir()) {
        problems.Error(disc, 0, QStringLiteral("is not a folder"));
        ok = false;
    }
    if (ok) {
        const QString data = TContentPath(QDir(disc).absolutePath() + QLatin1Char('/') + QLatin1String(kDataFolder)).Local();
        // mkpath also makes the disc folder when it is not there, and succeeds when both folders
        // already exist.
        if (!QDir().mkpath(data)) {
            problems.Error(data, 0, QStringLiteral("cannot make the folder"));
            ok = false;
        }
    }
    // Both files are written only once both are whole, each replacing the old one at once.
    if (ok) {
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // failed write leaves that file's previous content in place; the first failure stops the
        // loop.
        for (const auto &[path, bytes] : out) {
            QSaveFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                problems.Error(path, 0, QStringLiteral("cannot be written: %1").arg(f.errorString()));
                ok = false;
                break;
            }
        }
    }
    return ok;
}

// Each source is rebuilt with a line list, where lines[k] is the source line that line k+1 of the
// built file came from.
TProblems AtSources(const TProblems &found, const QString &disc, const QString &sources)
{
    TProblems notes;
    struct Moved
    {
        QString content; // the content file, absolute
        QString source;  // its source as the author named it
        std::vector<int> lines;
    };
    std::vector<Moved> moved;
    for (const TContentPart &p : kContentParts) {
        const QString sourcePath = QDir(sources).filePath(QLatin1String(p.source));
        const QString contentPath = ContentFilePath(disc, p.content);
        QFile source(sourcePath);
        QFile content(contentPath);
        if (!source.open(QIODevice::ReadOnly) || !content.open(QIODevice::ReadOnly))
            continue;
        QByteArray binary;
        std::vector<int> lines;
        TProblems scratch;
        // The rebuild's own problems go to scratch and are dropped. A failed rebuild or any byte
        // difference leaves that content file's findings unmoved and adds a note instead.
        if (!BuildContent(p.kind, source.readAll(), sourcePath, binary, scratch, &lines) || binary != content.readAll()) {
            notes.Warning(QDir::cleanPath(sourcePath), 0,
                          QStringLiteral("does not build to %1 (edited since the last build?): its findings are given at that file")
                              .arg(QDir::cleanPath(contentPath)));
            continue;
        }
        // The absolute content path is kept so that a finding named by a relative path still
        // matches it.
        moved.push_back({QFileInfo(contentPath).absoluteFilePath(), QDir::cleanPath(sourcePath), std::move(lines)});
    }
    TProblems out;
    // Notes come first, ahead of all findings.
    out.Append(notes);
    for (TProblem problem : found.All()) {
        const QString absolute = problem.File.isEmpty() ? QString() : QFileInfo(problem.File).absoluteFilePath();
        for (const Moved &m : moved) {
            if (absolute != m.content || problem.Line < 1 || size_t(problem.Line) > m.lines.size())
                continue;
            problem.File = m.source;
            problem.Line = m.lines[size_t(problem.Line - 1)];
            problem.Column = 0;
            break;
        }
        if (problem.Kind == TProblem::Severity::Error)
            out.Error(problem.File, problem.Line, problem.Text, problem.Column);
        else
            out.Warning(problem.File, problem.Line, problem.Text, problem.Column);
    }
    return out;
}
