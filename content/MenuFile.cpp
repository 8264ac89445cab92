#include "content/MenuFile.h"

#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "core/SysUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kTitle = kMenuTitleMarker;
constexpr int kItem = kMenuItemMarker;
constexpr int kEnd = kMenuEndMarker;
constexpr int kMusic = kMenuMusicMarker;

// Where a checker follows the reading: the line being read, and whether the tree still
// follows the file (after an error no item is placed any more).
struct Checking
{
    TContentObserver *observer = nullptr;
    int line = 0;
    bool treeStopped = false;
};

void readItem(const QByteArray &line, TMenuContent &c, uint16_t &previous, Checking &check)
{
    const int i = int(c.MenuRecs.size());
    c.MenuRecs.emplace_back();
    const QByteArray rest = DropMarker(line);
    TFieldReader fields(rest);
    uint16_t level = 0;
    if (!check.observer) {
        level = ToWord(StrToInt(fields.Next()));
    } else {
        try {
            level = ToWord(StrToInt(fields.Next()));
        } catch (const EConvertError &e) {
            check.observer->Error(check.line, 1, TContentObserver::ErrorKind::Convert, e.Message());
            check.treeStopped = true;
        }
    }
    TMenuRec &rec = c.MenuRecs.back();
    rec.Caption = fields.Next();
    rec.Target = fields.Next();
    rec.Screenshot = fields.Next();
    rec.Description = fields.Next();

    TTreeNodes &nodes = c.Nodes;
    TTreeNode *made = nullptr;
    if (check.observer && check.treeStopped) {
        check.observer->MenuItem(i, check.line, level, nullptr);
        return;
    }
    try {
        if (level == 0) {
            made = nodes.Add(nodes.TopItem(), rec.Caption);
        } else if (level == previous) {
            made = nodes.Add(nodes.Item(i - 1), rec.Caption);
        } else if (level > previous) {
            made = nodes.AddChild(nodes.Item(i - 1), rec.Caption);
        } else {
            // Back up: the nearest earlier node of that depth (node 0, at depth 0, never is).
            // The last node of a depth is the nearest one looking back from the end.
            if (TTreeNode *node = nodes.LastAtDepth(level))
                made = nodes.Add(node, rec.Caption);
        }
        previous = level;
        c.MenuRecs[size_t(i)].Node = nodes.Item(i)->DataSlot();
    } catch (const EListError &e) {
        if (!check.observer)
            throw;
        check.observer->Error(check.line, 1, TContentObserver::ErrorKind::List, e.Message());
        check.treeStopped = true;
    }
    if (check.observer)
        check.observer->MenuItem(i, check.line, level, made);
}

void parseMenuLines(TContentFile &file, TMenuContent &c, TContentObserver *observer)
{
    Checking check{observer};
    c.Version = file.ReadLine();
    if (c.Version != kMenuVersion)
        c.TerminateRequested = true;
    if (!observer) {
        file.ReadNumber();
    } else {
        try {
            file.ReadNumber();
        } catch (const EInOutError &e) {
            observer->Error(file.LineNumber(), 0, TContentObserver::ErrorKind::InOut, e.Message());
        }
    }
    file.ReadLine();

    const QByteArray title = file.ReadLine();
    if (Marker(title) != kTitle)
        return;
    c.HasTitle = true;
    c.Title = DropMarker(title);

    uint16_t previous = 0;
    // An empty line is skipped; the end of the file ends the list like an end line.
    while (!file.AtEnd()) {
        const QByteArray line = file.ReadLine();
        check.line = file.LineNumber();
        const int marker = Marker(line);
        if (marker == kItem) {
            readItem(line, c, previous, check);
        } else if (marker == kMusic) {
            c.MusicPaths.push_back(DropMarker(line));
            if (observer)
                observer->MenuMusic(int(c.MusicPaths.size()) - 1, check.line);
        } else if (marker == kEnd) {
            if (observer)
                observer->MenuEnd(check.line);
            break;
        } else if (observer) {
            observer->MenuSkipped(check.line, marker);
        }
    }
}

} // namespace

TLoadResult ReadMenuFile(const QString &path, TMenuContent &c)
{
    if (!QFileInfo(path).isFile())
        return TLoadResult::Missing;
    TContentFile file(path);
    ParseMenu(file, c);
    return TLoadResult::Loaded;
}

void ParseMenu(TContentFile &file, TMenuContent &c, TContentObserver *observer)
{
    // Indexes are whole when reading ends, also when it ends at an error.
    try {
        parseMenuLines(file, c, observer);
    } catch (...) {
        c.Nodes.Renumber();
        throw;
    }
    c.Nodes.Renumber();
}
