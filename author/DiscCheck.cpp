/*
 * Runs the disc check. It first confirms that the root is a folder holding a data folder. The menu
 * checker and then the skin checker report into one shared TCheckContext. The summary is then
 * filled with the number of pictures looked at and the total bytes under the root, and the
 * problems are returned sorted by file and line.
 */
#include "author/DiscCheck.h"

#include "author/DiscCheckContext.h"
#include "author/DiscCheckMenu.h"
#include "author/DiscCheckSkin.h"
#include "content/ContentFormat.h"
#include "core/Paths.h"
#include "core/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// By file and line, as an author reads them; problems of one line in the order found.
TProblems sortedByPlace(const TProblems &found)
{
    TProblems sorted;
    std::vector<TProblem> all = found.All();
    std::stable_sort(all.begin(), all.end(), [](const TProblem &a, const TProblem &b) {
        return std::tie(a.File, a.Line) < std::tie(b.File, b.Line);
    });
    for (const TProblem &p : all) {
        if (p.Kind == TProblem::Severity::Error)
            sorted.Error(p.File, p.Line, p.Text, p.Column);
        else
            sorted.Warning(p.File, p.Line, p.Text, p.Column);
    }
    return sorted;
}

qint64 bytesUnder(const QString &root)
{
    qint64 bytes = 0;
    // Hidden files are counted, but symbolic links are left out, so nothing they point to is
    // added.
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

} // namespace

TProblems CheckDisc(const QString &root, const TCheckOptions &options)
{
    TDiscSummary summary;
    return CheckDisc(root, options, summary);
}

TProblems CheckDisc(const QString &root, const TCheckOptions &options, TDiscSummary &summary)
{
    TCheckContext check(root);
    TProblems &p = check.Problems();
    // The summary is copied before the early returns, so the caller gets the context's starting
    // summary even when the root or the data folder is missing.
    summary = check.Summary();
    if (!QFileInfo(check.Root()).isDir()) {
        p.Error(check.RootShown(), 0, QStringLiteral("is not a folder"));
        return p;
    }
    if (!DirectoryExists(TContentPath(check.Root() + QLatin1String(kDataFolder)))) {
        p.Error(check.Display(QLatin1String(kDataFolder)), 0,
                QStringLiteral("the data folder is missing: the player ends at once, showing nothing"));
        return p;
    }
    TMenuChecker(check, options.DecodeMusic).Run();
    TSkinChecker(check).Run();
    check.Summary().Pictures = check.PictureCount();
    check.Summary().Bytes = bytesUnder(check.Root());
    summary = check.Summary();
    return sortedByPlace(p);
}
