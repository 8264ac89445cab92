#include "author/DiscCheck.h"

#include "author/Cp1250.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "core/SysUtils.h"
#include "platform/Ansi.h"
#include "platform/Jpeg.h"
#include "platform/MediaPlayer.h"
#include "platform/Paths.h"
#include "platform/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QList>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <map>
#include <tuple>
#include <optional>
#include <span>

namespace {

const QByteArray kLinkPrefix = QByteArrayLiteral("http:\\\\");
const char *const kScreenshotKinds[] = {"bmp", "ico", "wmf", "emf", "jpg", "jpeg"};
constexpr int kLastCommand = 9;
constexpr int kLinkCommand = 5;

QString quoted(const QByteArray &contentText)
{
    return QLatin1Char('"') + FromAnsiLine(contentText) + QLatin1Char('"');
}

// A content file's bytes, and how its lines are found again for messages.
struct ContentBytes
{
    QByteArray data;
    QString display; // the name used in messages
    QString path;    // the local file
};

class Checker
{
public:
    Checker(const QString &root, const TCheckOptions &options)
        : m_options(options)
    {
        m_display = QDir::cleanPath(root);
        m_root = QDir(root).absolutePath();
        if (!m_root.endsWith(QLatin1Char('/')))
            m_root += QLatin1Char('/');
    }

    TProblems Run();

private:
    // The local file a path of the disc (relative to the root, as content writes it) names,
    // after the player's case-insensitive matching; reports a missing, case-only or escaping
    // path and gives nothing when there is no file to look at.
    std::optional<QString> diskPath(const QString &relative, const QString &file, int line, const QString &what,
                                    bool warnMissingOnly = false);
    QString display(const QString &relative) const { return m_display + QLatin1Char('/') + relative; }
    QString displayLocal(const QString &local) const
    {
        return local.startsWith(m_root) ? display(local.mid(m_root.size())) : local;
    }
    std::optional<ContentBytes> readContent(const QString &name);
    void checkText(const ContentBytes &c);
    void checkMenu();
    void checkSkin();
    std::optional<QImage> picture(const QString &local, const QString &file, int line, const QString &what);
    void checkScreenshot(const QByteArray &path, const QString &file, int line);
    void checkMusic(const QByteArray &path, const QString &file, int line);
    void checkBox(const QRect &box, const QString &what, const QString &file, int line);
    void checkPartners(const QString &skinDir);

    TCheckOptions m_options;
    QString m_display;
    QString m_root;
    QSize m_window;
    TProblems m_p;
};

std::optional<QString> Checker::diskPath(const QString &relative, const QString &file, int line,
                                         const QString &what, bool warnMissingOnly)
{
    if (relative.size() >= 2 && relative[1] == QLatin1Char(':') && relative[0].isLetter()) {
        m_p.Error(file, line, QStringLiteral("%1 \"%2\" names a drive: paths are relative to the disc's root")
                                  .arg(what, relative));
        return std::nullopt;
    }
    int depth = 0;
    for (const QString &part : relative.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        if (part == QLatin1String("..")) {
            if (--depth < 0) {
                m_p.Error(file, line, QStringLiteral("%1 \"%2\" leaves the disc: \"..\" climbs above its root")
                                          .arg(what, relative));
                return std::nullopt;
            }
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            ++depth;
        }
    }
    QString exact = m_root + relative;
    exact.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString local = TContentPath(m_root + relative).Local();
    const QFileInfo info(local);
    if (!info.exists()) {
        if (warnMissingOnly)
            m_p.Warning(file, line, QStringLiteral("%1 \"%2\" does not exist").arg(what, relative));
        else
            m_p.Error(file, line, QStringLiteral("%1 \"%2\" does not exist").arg(what, relative));
        return std::nullopt;
    }
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath() + QLatin1Char('/');
    const QString canonical = info.canonicalFilePath();
    if (!(canonical + QLatin1Char('/')).startsWith(canonicalRoot)) {
        m_p.Error(file, line, QStringLiteral("%1 \"%2\" leaves the disc through a symbolic link (to %3)")
                                  .arg(what, relative, canonical));
        return std::nullopt;
    }
    if (!QFileInfo::exists(exact)) {
        m_p.Warning(file, line, QStringLiteral("%1 \"%2\" exists only as \"%3\", with other letter case: the player "
                                               "finds it, but a copy on a case-sensitive system that does not "
                                               "match names as it does will not")
                                    .arg(what, relative, local.mid(m_root.size())));
    }
    return local;
}

std::optional<ContentBytes> Checker::readContent(const QString &name)
{
    const QString relative = QLatin1String(kDataFolder) + QLatin1Char('/') + name;
    const auto local = diskPath(relative, QString(), 0, QStringLiteral("content file"));
    if (!local)
        return std::nullopt;
    ContentBytes c;
    c.path = *local;
    c.display = displayLocal(*local);
    if (!QFileInfo(*local).isFile()) {
        m_p.Error(c.display, 0, QStringLiteral("is not a file: the player ends at once, showing nothing"));
        return std::nullopt;
    }
    if (QFileInfo(*local).size() > kMaxContentFileSize) {
        m_p.Error(c.display, 0, QStringLiteral("is larger than 256 MiB: the player refuses it (\"Out of memory.\")"));
        return std::nullopt;
    }
    QFile f(*local);
    if (!f.open(QIODevice::ReadOnly)) {
        m_p.Error(c.display, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
        return std::nullopt;
    }
    c.data = f.readAll();
    checkText(c);
    return c;
}

void Checker::checkText(const ContentBytes &c)
{
    if (c.data.startsWith("\xEF\xBB\xBF")) {
        m_p.Error(c.display, 1, QStringLiteral("starts with a UTF-8 byte-order mark: the file is UTF-8, and the "
                                               "player reads its first bytes as part of the first line"));
    }
    const QList<QByteArray> lines = c.data.split('\n');
    bool nonAscii = false;
    for (char ch : c.data)
        nonAscii = nonAscii || uint8_t(ch) >= 0x80;
    if (nonAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(c.data);
        if (!utf8.hasError()) {
            for (qsizetype n = 0; n < lines.size(); ++n) {
                const QByteArray &l = lines[n];
                if (std::any_of(l.begin(), l.end(), [](char ch) { return uint8_t(ch) >= 0x80; })) {
                    static const QRegularExpression word(QStringLiteral("[^\\s\\x01-\\x1f]*[^\\x00-\\x7f][^\\s\\x01-\\x1f]*"));
                    const QString text = QString::fromUtf8(l);
                    const QString sample = word.match(text).captured(0).left(40);
                    m_p.Error(c.display, int(n) + 1,
                              QStringLiteral("the file is written in UTF-8, not in Windows-1250: the player shows "
                                             "\"%1\" as \"%2\" (write it with vornelle-disc build)")
                                  .arg(sample, FromAnsi(sample.toUtf8())));
                    break;
                }
            }
            return;
        }
    }
    for (qsizetype n = 0; n < lines.size(); ++n) {
        for (char ch : lines[n]) {
            if (uint8_t(ch) >= 0x80 && AnsiChar(uint8_t(ch)).isNull()) {
                m_p.Warning(c.display, int(n) + 1,
                            QStringLiteral("the byte 0x%1 stands for no character in Windows-1250")
                                .arg(uint(uint8_t(ch)), 2, 16, QLatin1Char('0')));
                break;
            }
        }
    }
}

// ---- Menu --------------------------------------------------------------------------------

struct MenuObserver final : TContentObserver
{
    struct Item
    {
        int line;
        uint16_t level;
        const TTreeNode *node;
    };
    std::vector<std::pair<int, QByteArray>> errors; // line, message
    std::vector<int> errorFields;
    std::vector<Item> items;
    std::vector<int> music;
    std::vector<std::pair<int, int>> skipped;
    int endLine = 0;

    void Error(int line, int field, const QByteArray &message) override
    {
        errors.emplace_back(line, message);
        errorFields.push_back(field);
    }
    void MenuItem(int, int line, uint16_t level, const TTreeNode *node) override { items.push_back({line, level, node}); }
    void MenuMusic(int, int line) override { music.push_back(line); }
    void MenuEnd(int line) override { endLine = line; }
    void MenuSkipped(int line, int marker) override { skipped.emplace_back(line, marker); }
};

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

void Checker::checkMenu()
{
    const auto content = readContent(QLatin1String(kMenuFileName));
    if (!content) {
        if (!FileExists(TContentPath(m_root + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kMenuFileName))))
            m_p.Error(display(QStringLiteral("Dane/Menu.vnlm")), 0, QStringLiteral("the menu file is missing: the player ends at once, showing nothing"));
        return;
    }
    const QString file = content->display;
    TContentFile reader = TContentFile::FromBytes(content->data);
    TMenuContent menu;
    MenuObserver seen;
    ParseMenu(reader, menu, &seen);

    const QList<QByteArray> lines = content->data.split('\n');
    if (menu.TerminateRequested) {
        QByteArray first = lines.value(0);
        if (first.endsWith('\r'))
            first.chop(1);
        m_p.Error(file, 1, QStringLiteral("the first line is %1, not \"3.0\": the player ends without showing its window")
                               .arg(quoted(first)));
    }
    for (size_t e = 0; e < seen.errors.size(); ++e) {
        const auto &[line, message] = seen.errors[e];
        QString text = FromAnsi(message);
        if (message == "Invalid index") {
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
        if (e == 0 && message != "Invalid index")
            text += QStringLiteral("; the player stops reading the menu here");
        m_p.Error(file, line, text);
    }
    if (!menu.HasTitle) {
        m_p.Error(file, 3, QStringLiteral("not a title line (marker 01): the player shows no title, no items and no music"));
        return;
    }

    // The tree the levels make: depths that differ from the levels, and nodes placed before
    // others, which from there on show and run another item.
    uint16_t previous = 0;
    bool jumpedReported = false;
    for (size_t i = 0; i < seen.items.size(); ++i) {
        const auto &item = seen.items[i];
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
            const int place = item.node->AbsoluteIndex();
            if (place != int(i)) {
                const auto &shown = place < int(seen.items.size()) ? seen.items[size_t(place)] : item;
                m_p.Error(file, item.line,
                          QStringLiteral("%1 is placed before items read earlier (at place %2 of the tree, not %3): "
                                         "selecting it shows and runs %4 (line %5)")
                              .arg(quoted(rec.Caption))
                              .arg(place + 1)
                              .arg(i + 1)
                              .arg(quoted(menu.MenuRecs[size_t(place)].Caption))
                              .arg(shown.line));
            }
        }
        previous = item.level;
        if (rec.Caption.isEmpty())
            m_p.Warning(file, item.line, QStringLiteral("the item has an empty caption"));
        if (rec.Target != kBrak) {
            if (rec.Target.compare(kBrak, Qt::CaseInsensitive) == 0 || rec.Target.trimmed() == kBrak)
                m_p.Error(file, item.line, QStringLiteral("target %1 is not BRAK (none) as the player compares it, "
                                                          "letter for letter").arg(quoted(rec.Target)));
            else if (rec.Target.contains(kLinkPrefix))
                m_p.Error(file, item.line, QStringLiteral("target %1 is a web link: an item opens only files of the "
                                                          "disc; links belong to a button with command 5").arg(quoted(rec.Target)));
            else
                diskPath(FromAnsi(rec.Target), file, item.line, QStringLiteral("target"));
        }
        if (rec.Screenshot != kBrak) {
            if (rec.Screenshot.compare(kBrak, Qt::CaseInsensitive) == 0 || rec.Screenshot.trimmed() == kBrak)
                m_p.Error(file, item.line, QStringLiteral("screenshot %1 is not BRAK (none) as the player compares it, "
                                                          "letter for letter").arg(quoted(rec.Screenshot)));
            else
                checkScreenshot(rec.Screenshot, file, item.line);
        }
    }
    if (seen.items.empty())
        m_p.Warning(file, 0, QStringLiteral("the menu has no items"));
    for (size_t j = 0; j < menu.MusicPaths.size(); ++j)
        checkMusic(menu.MusicPaths[j], file, seen.music[j]);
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

std::optional<QImage> Checker::picture(const QString &local, const QString &file, int line, const QString &what)
{
    try {
        QImage image = LoadPictureFile(local);
        if (image.isNull()) {
            m_p.Error(file, line, QStringLiteral("%1 %2 holds no picture").arg(what, displayLocal(local)));
            return std::nullopt;
        }
        return image;
    } catch (const Exception &e) {
        m_p.Error(file, line, QStringLiteral("%1 %2 does not decode: %3").arg(what, displayLocal(local), MessageText(e)));
    } catch (const std::bad_alloc &) {
        m_p.Error(file, line, QStringLiteral("%1 %2 is too large to decode").arg(what, displayLocal(local)));
    }
    return std::nullopt;
}

void Checker::checkScreenshot(const QByteArray &path, const QString &file, int line)
{
    const QString relative = FromAnsi(path);
    const QString ext = QFileInfo(relative.section(QLatin1Char('\\'), -1)).suffix().toLower();
    const bool known = std::any_of(std::begin(kScreenshotKinds), std::end(kScreenshotKinds),
                                   [&](const char *k) { return ext == QLatin1String(k); });
    const auto local = diskPath(relative, file, line, QStringLiteral("screenshot"));
    if (!local)
        return;
    if (!known) {
        m_p.Error(file, line, QStringLiteral("screenshot \"%1\": the viewer shows only bmp, ico, wmf, emf, jpg and jpeg "
                                             "files and refuses this one (\"Unknown picture file extension (.%2)\")")
                                  .arg(relative, QFileInfo(relative.section(QLatin1Char('\\'), -1)).suffix()));
        return;
    }
    if (QFileInfo(*local).isFile())
        picture(*local, file, line, QStringLiteral("screenshot"));
    else
        m_p.Error(file, line, QStringLiteral("screenshot \"%1\" is a folder, not a picture").arg(relative));
}

void Checker::checkMusic(const QByteArray &path, const QString &file, int line)
{
    const QString relative = FromAnsi(path);
    const auto local = diskPath(relative, file, line, QStringLiteral("music"));
    if (!local)
        return;
    if (!QFileInfo(*local).isFile()) {
        m_p.Error(file, line, QStringLiteral("music \"%1\" is not a regular file: the player does not play it").arg(relative));
        return;
    }
    if (!m_options.DecodeMusic)
        return;
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    try {
        TMediaPlayer player;
        player.SetFileName(*local);
        player.Open();
        player.Close();
    } catch (const Exception &e) {
        m_p.Error(file, line, QStringLiteral("music \"%1\" does not play: %2").arg(relative, MessageText(e)));
    }
}

// ---- Skin --------------------------------------------------------------------------------

struct SkinObserver final : TContentObserver
{
    std::vector<std::tuple<int, int, QByteArray>> errors;
    std::vector<int> buttons;
    int fontsLine = 0;

    void Error(int line, int field, const QByteArray &message) override { errors.emplace_back(line, field, message); }
    void SkinButton(int, int line) override { buttons.push_back(line); }
    void SkinFonts(int line) override { fontsLine = line; }
};

struct NoFonts final : TSkinFontSink
{
    void SetFontName(TSkinControl, const QByteArray &) override {}
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};

QString fieldName(int line, int field, const std::vector<int> &buttons, int fontsLine)
{
    auto pick = [&](std::span<const char *const> names) {
        return field >= 1 && size_t(field) <= names.size() ? QLatin1String(names[size_t(field - 1)]) : QLatin1String("?");
    };
    if (line == 1)
        return QStringLiteral("window %1").arg(pick(kSkinWindowFields));
    if (line >= 2 && line <= 4)
        return QStringLiteral("%1 %2").arg(QLatin1String(kSkinBoxNames[line - 2]), pick(kSkinBoxFields));
    const auto b = std::find(buttons.begin(), buttons.end(), line);
    if (b != buttons.end())
        return QStringLiteral("button %1 %2").arg(b - buttons.begin()).arg(pick(kSkinButtonFields));
    if (line == fontsLine)
        return QStringLiteral("fonts %1").arg(pick(kSkinFontFields));
    return QStringLiteral("field %1").arg(field);
}

void Checker::checkBox(const QRect &box, const QString &what, const QString &file, int line)
{
    if (box.width() <= 0 || box.height() <= 0) {
        m_p.Warning(file, line, QStringLiteral("%1 is %2 × %3 pixels: it cannot be seen").arg(what).arg(box.width()).arg(box.height()));
        return;
    }
    if (m_window.isEmpty())
        return;
    const QRect window(QPoint(0, 0), m_window);
    if (!window.intersects(box)) {
        m_p.Error(file, line, QStringLiteral("%1 (left %2, top %3, %4 × %5) lies outside the %6 × %7 window: it cannot be seen")
                                  .arg(what).arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())
                                  .arg(m_window.width()).arg(m_window.height()));
    } else if (!window.contains(box)) {
        m_p.Warning(file, line, QStringLiteral("%1 (left %2, top %3, %4 × %5) reaches outside the %6 × %7 window: part of it is cut off")
                                    .arg(what).arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())
                                    .arg(m_window.width()).arg(m_window.height()));
    }
}

void Checker::checkSkin()
{
    const auto content = readContent(QLatin1String(kSkinFileName));
    if (!content) {
        if (!FileExists(TContentPath(m_root + QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kSkinFileName))))
            m_p.Error(display(QStringLiteral("Dane/Skin.vnls")), 0, QStringLiteral("the skin file is missing: the player ends at once, showing nothing"));
        return;
    }
    const QString file = content->display;
    TContentFile reader = TContentFile::FromBytes(content->data);
    TSkinContent skin;
    SkinObserver seen;
    NoFonts fonts;
    ParseSkin(reader, m_root + QLatin1String(kDataFolder) + QLatin1Char('/'), skin, fonts, &seen);
    for (size_t e = 0; e < seen.errors.size(); ++e) {
        const auto &[line, field, message] = seen.errors[e];
        QString text = QStringLiteral("%1: %2").arg(fieldName(line, field, seen.buttons, seen.fontsLine), FromAnsi(message));
        if (e == 0)
            text += QStringLiteral("; the player stops reading the skin here and shows an unskinned window");
        m_p.Error(file, line, text);
    }
    if (seen.fontsLine == 0)
        m_p.Warning(file, 0, QStringLiteral("no font line (marker 03) after the buttons: the tree, the description and "
                                            "the title keep the player's own fonts and colours"));

    // Window and background.
    m_window = QSize(skin.Tlo.Width, skin.Tlo.Height);
    if (skin.Tlo.Width <= 0 || skin.Tlo.Height <= 0)
        m_p.Error(file, 1, QStringLiteral("the window is %1 × %2 pixels").arg(skin.Tlo.Width).arg(skin.Tlo.Height));
    else if (skin.Tlo.Width > 8192 || skin.Tlo.Height > 8192)
        m_p.Error(file, 1, QStringLiteral("the window is %1 × %2 pixels: the player keeps each side at most 8192").arg(skin.Tlo.Width).arg(skin.Tlo.Height));
    const QString skinDir = QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kSkinFolder) + QLatin1Char('/');
    std::optional<QImage> background;
    {
        const QString relative = skinDir + QLatin1String(kBackgroundFileName);
        if (!FileExists(TContentPath(m_root + relative)))
            m_p.Error(file, 1, QStringLiteral("the background %1 is missing: the player shows \"Brak pliku z grafiką!\" and ends")
                                   .arg(display(relative)));
        else if (const auto local = diskPath(relative, file, 1, QStringLiteral("background")))
            background = picture(*local, file, 1, QStringLiteral("the background"));
        if (background && background->size() != m_window && !m_window.isEmpty())
            m_p.Warning(file, 1, QStringLiteral("the background is %1 × %2 pixels, the window %3 × %4: it is drawn at its own size")
                                     .arg(background->width()).arg(background->height()).arg(m_window.width()).arg(m_window.height()));
    }
    {
        const QString relative = skinDir + QLatin1String(kMaskFileName);
        const bool exists = FileExists(TContentPath(m_root + relative));
        if (skin.Tlo.Corner == -1 && !exists) {
            m_p.Warning(file, 1, QStringLiteral("corner -1 takes the outline from the mask %1, which is missing: the window is a plain rectangle")
                                     .arg(display(relative)));
        } else if (skin.Tlo.Corner == -1) {
            if (const auto local = diskPath(relative, file, 1, QStringLiteral("mask"))) {
                const auto mask = picture(*local, file, 1, QStringLiteral("the mask"));
                if (mask && background && mask->size() != background->size())
                    m_p.Error(file, 1, QStringLiteral("the mask is %1 × %2 pixels, the background %3 × %4: the outline "
                                                      "does not follow the picture")
                                           .arg(mask->width()).arg(mask->height()).arg(background->width()).arg(background->height()));
            }
        }
    }

    // Boxes.
    const TBox *boxes[] = {&skin.MenuBox, &skin.OpisBox, &skin.NazwaBox};
    const char *boxNames[] = {"the tree's box", "the description's box", "the title's box"};
    for (int i = 0; i < 3; ++i)
        checkBox(QRect(boxes[i]->Left, boxes[i]->Top, boxes[i]->Width, boxes[i]->Height), QLatin1String(boxNames[i]), file, i + 2);

    // Buttons.
    for (size_t n = 0; n < skin.ButtonRecs.size(); ++n) {
        const TBatonRec &b = skin.ButtonRecs[n];
        const int line = seen.buttons[n];
        const QString name = QStringLiteral("button %1 %2").arg(n).arg(quoted(b.Name));
        checkBox(QRect(b.Left, b.Top, b.Width, b.Height), name, file, line);
        struct Pic { const char *suffix; bool needed; const char *role; };
        const Pic pics[] = {{kButtonNormalSuffix, true, "normal"}, {kButtonHoverSuffix, b.HasOver, "hover"}, {kButtonClickSuffix, b.HasClick, "click"}};
        std::vector<std::pair<QString, QSize>> sizes;
        for (const Pic &pic : pics) {
            if (!pic.needed)
                continue;
            const QString relative = skinDir + QString::number(n) + QLatin1String(pic.suffix);
            if (!FileExists(TContentPath(m_root + relative))) {
                m_p.Error(file, line, QStringLiteral("%1 has no %2 picture %3: the player stops applying the skin there")
                                          .arg(name, QLatin1String(pic.role), display(relative)));
                continue;
            }
            if (const auto local = diskPath(relative, file, line, QStringLiteral("picture"))) {
                if (const auto image = picture(*local, file, line, QStringLiteral("%1's %2 picture").arg(name, QLatin1String(pic.role))))
                    sizes.emplace_back(QLatin1String(pic.role), image->size());
            }
        }
        for (size_t k = 1; k < sizes.size(); ++k) {
            if (sizes[k].second != sizes[0].second) {
                m_p.Warning(file, line, QStringLiteral("%1's %2 picture is %3 × %4 pixels, its %5 picture %6 × %7: the "
                                                       "button changes size under the pointer")
                                            .arg(name, sizes[k].first).arg(sizes[k].second.width()).arg(sizes[k].second.height())
                                            .arg(sizes[0].first).arg(sizes[0].second.width()).arg(sizes[0].second.height()));
            }
        }
        if (b.Action > kLastCommand)
            m_p.Warning(file, line, QStringLiteral("%1 has the command %2, which does nothing (commands are 0 to 9)").arg(name).arg(b.Action));
        if (b.Action == kLinkCommand && !b.Target.contains(kLinkPrefix)) {
            const QString target = FromAnsi(b.Target);
            if (target.contains(QLatin1String("://")))
                m_p.Error(file, line, QStringLiteral("%1's link \"%2\" is written with slashes: the player takes only "
                                                     "targets holding http:\\\\ as links, and opens this one as a file of the disc")
                                          .arg(name, target));
            else if (!target.isEmpty())
                diskPath(target, file, line, QStringLiteral("%1's target").arg(name));
        }
    }
    // Pictures of buttons the skin does not have.
    const QDir dir(TContentPath(m_root + skinDir).Local());
    static const QRegularExpression pictureName(QStringLiteral("^(\\d+)_[ABC]\\.bmp$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = pictureName.match(entry);
        if (m.hasMatch() && m.captured(1).toULongLong() >= skin.ButtonRecs.size())
            m_p.Warning(display(skinDir + entry), 0, QStringLiteral("belongs to no button: the skin has %1 button(s)").arg(skin.ButtonRecs.size()));
    }
    checkPartners(skinDir);
}

void Checker::checkPartners(const QString &skinDir)
{
    // High-resolution partners "X@2x.ext": the player uses one only where it decodes and is
    // exactly twice the size of X.ext, and otherwise draws X.ext scaled, without a word.
    const QDir dir(TContentPath(m_root + skinDir).Local());
    static const QRegularExpression partnerName(QStringLiteral("^(.+)@2x(\\.[^.]*)?$"));
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = partnerName.match(entry);
        if (!m.hasMatch())
            continue;
        const QString shown = display(skinDir + entry);
        const QString base = m.captured(1) + m.captured(2);
        if (!dir.exists(base)) {
            m_p.Warning(shown, 0, QStringLiteral("is the high-resolution partner of %1, which is missing: the player never shows it")
                                      .arg(display(skinDir + base)));
            continue;
        }
        QImage picture;
        try {
            picture = LoadPictureFile(dir.filePath(base));
        } catch (...) {
            continue; // its own check says what is wrong with it
        }
        try {
            const QImage partner = LoadPictureFile(dir.filePath(entry));
            const QString problem = PartnerSizeProblem(picture.size(), partner.size());
            if (!problem.isEmpty())
                m_p.Warning(shown, 0, QStringLiteral("is %1 (twice %2): the player ignores it and scales %2")
                                          .arg(problem, display(skinDir + base)));
        } catch (const Exception &e) {
            m_p.Warning(shown, 0, QStringLiteral("does not decode (%1): the player ignores it and scales %2")
                                      .arg(MessageText(e), display(skinDir + base)));
        } catch (const std::bad_alloc &) {
            m_p.Warning(shown, 0, QStringLiteral("is too large to decode: the player ignores it and scales %1").arg(display(skinDir + base)));
        }
    }
}

TProblems Checker::Run()
{
    if (!QFileInfo(m_root).isDir()) {
        m_p.Error(m_display, 0, QStringLiteral("is not a folder"));
        return m_p;
    }
    if (!DirectoryExists(TContentPath(m_root + QLatin1String(kDataFolder)))) {
        m_p.Error(display(QLatin1String(kDataFolder)), 0, QStringLiteral("the data folder is missing: the player ends at once, showing nothing"));
        return m_p;
    }
    checkMenu();
    checkSkin();
    // By file and line, as an author reads them; problems of one line in the order found.
    TProblems sorted;
    std::vector<TProblem> all = m_p.All();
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

} // namespace

TProblems CheckDisc(const QString &root, const TCheckOptions &options)
{
    Checker checker(root, options);
    return checker.Run();
}
