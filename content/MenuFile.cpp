#include "content/MenuFile.h"

#include "content/ContentFile.h"
#include "content/SysUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kTitle = 0x01;
constexpr int kItem = 0x02;
constexpr int kEnd = 0x03;
constexpr int kMusic = 0x06;

void readItem(const QByteArray &line, TMenuContent &c, uint16_t &previous)
{
    const int i = int(c.MenuRecs.size());
    c.MenuRecs.emplace_back();
    const QByteArray rest = DropMarker(line);
    TFieldReader fields(rest);
    const uint16_t level = ToWord(StrToInt(fields.Next()));
    TMenuRec &rec = c.MenuRecs.back();
    rec.Caption = fields.Next();
    rec.Target = fields.Next();
    rec.Screenshot = fields.Next();
    rec.Description = fields.Next();

    TTreeNodes &nodes = c.Nodes;
    if (level == 0) {
        nodes.Add(nodes.TopItem(), rec.Caption);
    } else if (level == previous) {
        nodes.Add(nodes.Item(i - 1), rec.Caption);
    } else if (level > previous) {
        nodes.AddChild(nodes.Item(i - 1), rec.Caption);
    } else {
        // Back up: the nearest earlier node of that depth (node 0, at depth 0, never is).
        // The last node of a depth is the nearest one looking back from the end.
        if (TTreeNode *node = nodes.LastAtDepth(level))
            nodes.Add(node, rec.Caption);
    }
    previous = level;
    c.MenuRecs[size_t(i)].Node = nodes.Item(i)->DataSlot();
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

void ParseMenu(TContentFile &file, TMenuContent &c)
{
    // Indexes are whole when reading ends, also when it ends at an error.
    struct Numbered
    {
        const TTreeNodes &nodes;
        ~Numbered() { nodes.Renumber(); }
    } numbered{c.Nodes};
    if (file.ReadLine() != "3.0")
        c.TerminateRequested = true;
    file.ReadNumber();
    file.ReadLine();

    const QByteArray title = file.ReadLine();
    if (Marker(title) != kTitle)
        return;
    c.HasTitle = true;
    c.Title = DropMarker(title);

    // The records are made in place once: growing them one by one would copy them again and
    // again. A file full of item markers after its end line gets no more than a cap.
    constexpr qsizetype kMaxReserved = 1 << 20;
    c.MenuRecs.reserve(size_t(std::min(file.CountMarkedLines(char(kItem)), kMaxReserved)));

    uint16_t previous = 0;
    // An empty line is skipped; the end of the file ends the list like an end line.
    while (!file.AtEnd()) {
        const QByteArray line = file.ReadLine();
        const int marker = Marker(line);
        if (marker == kItem)
            readItem(line, c, previous);
        else if (marker == kMusic)
            c.MusicPaths.push_back(DropMarker(line));
        else if (marker == kEnd)
            break;
    }
}
