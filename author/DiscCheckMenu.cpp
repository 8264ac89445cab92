/*
 * Checks the menu content file. It reads the file through the context and parses it with a Seen
 * observer that records errors, items, music lines, skipped lines and the end line. Run then turns
 * that record into problems in a fixed order: reading errors first, then, only when there is a
 * title line, each item's tree place and fields, the summary counts and each music file, and last
 * the lines skipped or left after the end. Parsed records and music paths are matched by index to
 * the lines Seen recorded.
 */
#include "author/DiscCheckMenu.h"

#include "author/DiscCheckContext.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "content/MenuFile.h"
#include "core/SysUtils.h"
#include "audio/MediaPlayer.h"
#include "core/Paths.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>

// The menu file: the tree its levels make, its items' targets and screenshots, its music.

namespace {

// Compared in lower case; a screenshot whose extension is not listed is an error even when the
// file exists.
const char *const kScreenshotKinds[] = {"bmp", "ico", "wmf", "emf", "jpg", "jpeg"};

// Shows at most 24 nodes, each as its captions from the root down, such as A > B; a trailing …
// means more nodes follow.
QString treeOutline(const TTreeNodes &nodes)
{
    QStringList out;
    const int shown = std::min(nodes.Count(), 24);
    for (int i = 0; i < shown; ++i) {
        const TTreeNode *n = nodes.Item(i);
        QStringList path;
        for (const TTreeNode *p = n; p; p = p->Parent())
            path.prepend(FromAnsiLine(p->Text()));
        out << path.join(QLatin1String(" > "));
    }
    if (nodes.Count() > shown)
        out << QStringLiteral("…");
    return out.join(QLatin1String("; "));
}

} // namespace

struct TMenuChecker::Seen final : TContentObserver
{
    struct Item
    {
        int line;
        uint16_t level;
        const TTreeNode *node;
    };
    // errors, errorFields and errorKinds run in parallel: index e of each describes the same
    // reported error.
    std::vector<std::pair<int, QByteArray>> errors; // line, message
    std::vector<int> errorFields;
    std::vector<ErrorKind> errorKinds;
    std::vector<Item> items;
    std::vector<int> music;
    // Line and marker of each skipped line; checkListEnd reads a negative marker as an empty line.
    std::vector<std::pair<int, int>> skipped;
    // Stays 0 when no end line was reported.
    int endLine = 0;

    void Error(int line, int field, ErrorKind kind, const QByteArray &message) override
    {
        errors.emplace_back(line, message);
        errorFields.push_back(field);
        errorKinds.push_back(kind);
    }
    void MenuItem(int, int line, uint16_t level, const TTreeNode *node) override { items.push_back({line, level, node}); }
    void MenuMusic(int, int line) override { music.push_back(line); }
    void MenuEnd(int line) override { endLine = line; }
    void MenuSkipped(int line, int marker) override { skipped.emplace_back(line, marker); }
};

TMenuChecker::TMenuChecker(TCheckContext &check, bool decodeMusic)
    : m_c(check)
    , m_p(check.Problems())
    , m_decodeMusic(decodeMusic)
{
}

void TMenuChecker::Run()
{
    const auto content = m_c.ReadContent(QLatin1String(kMenuFileName), QStringLiteral("menu"));
    if (!content)
        return;
    const QString file = content->display;
    TContentFile reader = TContentFile::FromBytes(content->data);
    TMenuContent menu;
    Seen seen;
    ParseMenu(reader, menu, &seen);

    // Kept for quoting the first line and for counting the lines after the end; index n is line
    // n+1.
    const QList<QByteArray> lines = content->data.split('\n');
    checkReading(menu, seen, lines, file);
    if (!menu.HasTitle) {
        m_p.Error(file, 3, QStringLiteral("not a title line (marker 01): the player shows no title, no items and no music"));
        return;
    }
    checkItems(menu, seen, file);
    if (seen.items.empty())
        m_p.Warning(file, 0, QStringLiteral("the menu has no items"));
    countMenu(menu);
    for (size_t j = 0; j < menu.MusicPaths.size(); ++j)
        checkMusic(menu.MusicPaths[j], file, seen.music[j]);
    checkListEnd(seen, lines, file);
}

void TMenuChecker::checkReading(const TMenuContent &menu, const Seen &seen, const QList<QByteArray> &lines,
                                const QString &file)
{
    if (menu.TerminateRequested) {
        // value(0) gives an empty array for an empty file, and the '\r' of a CRLF line is dropped
        // before quoting.
        QByteArray first = lines.value(0);
        if (first.endsWith('\r'))
            first.chop(1);
        m_p.Error(file, 1, QStringLiteral("the first line is %1, not \"%2\": the player ends without showing its window")
                               .arg(quotedContent(first), QLatin1String(kMenuVersion)));
    }
    for (size_t e = 0; e < seen.errors.size(); ++e) {
        const auto &[line, message] = seen.errors[e];
        QString text = FromAnsi(message);
        // A List error concerns the levels, not a field. The item on the error's line supplies the
        // level quoted, and whether it is the first item chooses the wording. When no item
        // matches, level 0 is quoted, and the first wording is used only when no item was recorded
        // at all.
        const bool unplaced = seen.errorKinds[e] == TContentObserver::ErrorKind::List;
        if (unplaced) {
            const auto it = std::find_if(seen.items.begin(), seen.items.end(), [&](const auto &i) { return i.line == line; });
            const int level = it != seen.items.end() ? it->level : 0;
            const bool first = it == seen.items.begin();
            text = first ? QStringLiteral("the first item has level %1, not 0: the player stops with \"Invalid index\" "
                                          "and the tree stays empty")
                               .arg(level)
                         : QStringLiteral("level %1 goes back to a depth that no item from the second on has: the "
                                          "player stops with \"Invalid index\"; the tree will be: %2")
                               .arg(level)
                               .arg(treeOutline(menu.Nodes));
        } else if (seen.errorFields[e] == 1) {
            text = QStringLiteral("level: %1").arg(text);
        } else if (seen.errorFields[e] == 0) {
            text = QStringLiteral("the number line: %1").arg(text);
        }
        // Only the first error, when it is not a List one, adds that the player stops there, since
        // the player reads no further.
        if (e == 0 && !unplaced)
            text += QStringLiteral("; the player stops reading the menu here");
        m_p.Error(file, line, text);
    }
}

void TMenuChecker::checkItems(const TMenuContent &menu, const Seen &seen, const QString &file)
{
    // The tree the levels make: depths that differ from the levels, and nodes placed before
    // others, which from there on show and run another item.
    uint16_t previous = 0;
    // Only the first item whose depth differs from its level is reported, together with the whole
    // tree.
    bool jumpedReported = false;
    for (size_t i = 0; i < seen.items.size(); ++i) {
        const auto &item = seen.items[i];
        // MenuRecs[i] is the record of the i-th item Seen recorded.
        const TMenuRec &rec = menu.MenuRecs[i];
        if (item.node) {
            if (item.node->Level() != item.level && !jumpedReported) {
                jumpedReported = true;
                m_p.Warning(file, item.line,
                            QStringLiteral("level %1 after level %2: the item becomes a child of the item before it, at "
                                           "depth %3; the tree will be: %4")
                                .arg(item.level)
                                .arg(previous)
                                .arg(item.node->Level())
                                .arg(treeOutline(menu.Nodes)));
            }
            // AbsoluteIndex is the node's place in the tree; when it differs from the read order
            // i, selecting the node runs the record at that place. For example, the third item (i
            // = 2) placed at index 1 shows and runs the second record and reports its line. A
            // place past the recorded items falls back to this item's line.
            const int place = item.node->AbsoluteIndex();
            if (place != int(i)) {
                const auto &shown = place < int(seen.items.size()) ? seen.items[size_t(place)] : item;
                m_p.Error(file, item.line,
                          QStringLiteral("%1 is placed before items read earlier (at place %2 of the tree, not %3): "
                                         "selecting it shows and runs %4 (line %5)")
                              .arg(quotedContent(rec.Caption))
                              .arg(place + 1)
                              .arg(i + 1)
                              .arg(quotedContent(menu.MenuRecs[size_t(place)].Caption))
                              .arg(shown.line));
            }
        }
        previous = item.level;
        checkItemFields(rec, file, item.line);
    }
}

void TMenuChecker::checkItemFields(const TMenuRec &rec, const QString &file, int line)
{
    if (rec.Caption.isEmpty())
        m_p.Warning(file, line, QStringLiteral("the item has an empty caption"));
    if (rec.Target != kBrak) {
        // A value equal to kBrak only when letter case is ignored or spaces are trimmed is an
        // error, because the player's comparison is exact.
        if (rec.Target.compare(kBrak, Qt::CaseInsensitive) == 0 || rec.Target.trimmed() == kBrak)
            m_p.Error(file, line, QStringLiteral("target %1 is not BRAK (none) as the player compares it, "
                                                 "letter for letter").arg(quotedContent(rec.Target)));
        else if (rec.Target.contains(kLinkPrefix))
            m_p.Error(file, line, QStringLiteral("target %1 is a web link: an item opens only files of the "
                                                 "disc; links belong to a button with command 5").arg(quotedContent(rec.Target)));
        else {
            // Both checks report on their own: the path is checked for existence, escape and
            // letter case, then for a Windows program extension.
            m_c.DiskPath(FromAnsi(rec.Target), file, line, QStringLiteral("target"));
            m_c.CheckWindowsProgram(FromAnsi(rec.Target), file, line, QStringLiteral("target"));
        }
    }
    if (rec.Screenshot != kBrak) {
        if (rec.Screenshot.compare(kBrak, Qt::CaseInsensitive) == 0 || rec.Screenshot.trimmed() == kBrak)
            m_p.Error(file, line, QStringLiteral("screenshot %1 is not BRAK (none) as the player compares it, "
                                                 "letter for letter").arg(quotedContent(rec.Screenshot)));
        else
            checkScreenshot(rec.Screenshot, file, line);
    }
}

void TMenuChecker::countMenu(const TMenuContent &menu)
{
    TDiscSummary &summary = m_c.Summary();
    summary.Items = int(menu.MenuRecs.size());
    for (int i = 0; i < menu.Nodes.Count(); ++i)
        summary.Levels = std::max(summary.Levels, menu.Nodes.Item(i)->Level() + 1);
    summary.Tracks = int(menu.MusicPaths.size());
}

void TMenuChecker::checkListEnd(const Seen &seen, const QList<QByteArray> &lines, const QString &file)
{
    for (const auto &[line, marker] : seen.skipped) {
        m_p.Warning(file, line, marker < 0 ? QStringLiteral("an empty line: the player skips it")
                                           : QStringLiteral("a line with the marker 0x%1 is no item (02), music (06) or "
                                                            "end (03) line: the player skips it")
                                                 .arg(marker, 2, 16, QLatin1Char('0')));
    }
    if (seen.endLine == 0) {
        m_p.Warning(file, 0, QStringLiteral("no end line (marker 03): the list ends with the file"));
    } else {
        int after = 0;
        for (qsizetype n = seen.endLine; n < lines.size(); ++n) {
            if (!lines[n].trimmed().isEmpty())
                ++after;
        }
        if (after > 0)
            m_p.Warning(file, seen.endLine + 1, QStringLiteral("%1 line(s) after the end line: the player does not read them").arg(after));
    }
}

void TMenuChecker::checkScreenshot(const QByteArray &path, const QString &file, int line)
{
    const QString relative = FromAnsi(path);
    // The suffix is taken from the part after the last backslash, the separator content writes.
    const QString ext = QFileInfo(relative.section(QLatin1Char('\\'), -1)).suffix().toLower();
    const bool known = std::any_of(std::begin(kScreenshotKinds), std::end(kScreenshotKinds),
                                   [&](const char *k) { return ext == QLatin1String(k); });
    // Existence is checked before the extension, so a missing file is reported as missing, not as
    // an unknown kind.
    const auto local = m_c.DiskPath(relative, file, line, QStringLiteral("screenshot"));
    if (!local)
        return;
    if (!known) {
        m_p.Error(file, line, QStringLiteral("screenshot \"%1\": the viewer shows only bmp, ico, wmf, emf, jpg and jpeg "
                                             "files and refuses this one (\"Unknown picture file extension (.%2)\")")
                                  .arg(relative, QFileInfo(relative.section(QLatin1Char('\\'), -1)).suffix()));
        return;
    }
    if (QFileInfo(*local).isFile())
        m_c.Picture(*local, file, line, QStringLiteral("screenshot"));
    else
        m_p.Error(file, line, QStringLiteral("screenshot \"%1\" is a folder, not a picture").arg(relative));
}

void TMenuChecker::checkMusic(const QByteArray &path, const QString &file, int line)
{
    const QString relative = FromAnsi(path);
    const auto local = m_c.DiskPath(relative, file, line, QStringLiteral("music"));
    if (!local)
        return;
    if (!QFileInfo(*local).isFile()) {
        m_p.Error(file, line, QStringLiteral("music \"%1\" is not a regular file: the player does not play it").arg(relative));
        return;
    }
    if (!m_decodeMusic)
        return;
    // When no SDL audio driver is chosen, the dummy one is set for the process so that decoding
    // touches no sound device; a driver already chosen is kept.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    try {
        // Opening the file is the test; an Exception from opening or closing becomes the error for
        // this music line.
        TMediaPlayer player;
        player.SetFileName(*local);
        player.Open();
        player.Close();
    } catch (const Exception &e) {
        m_p.Error(file, line, QStringLiteral("music \"%1\" does not play: %2").arg(relative, MessageText(e)));
    }
}
