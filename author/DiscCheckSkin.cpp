/*
 * Checks the skin file and the pictures of its skin folder against what the player does with them.
 * Run parses the file with ParseSkin while Seen records the parse errors, each button's line, each
 * command as written and the font line, and Fonts collects the font names. The order of the checks
 * matters: checkWindow stores the window size in the context, and checkBox, checkBackground and
 * the placement checks read it back. The places gathered hold the three boxes first and then the
 * buttons, and CheckCovered splits them at index 3. Run ends by looking in the skin folder for
 * button pictures no button uses and for @2x partners the player would not use.
 */
#include "author/DiscCheckSkin.h"

#include "author/DiscCheckContext.h"
#include "content/ContentFile.h"
#include "content/ContentFormat.h"
#include "content/ContentObserver.h"
#include "content/FontNames.h"
#include "content/SkinFile.h"
#include "core/SysUtils.h"
#include "core/Paths.h"
#include "pictures/Picture.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

namespace {

QString fieldName(int line, int field, const std::vector<int> &buttons, int fontsLine)
{
    auto pick = [&](std::span<const char *const> names) {
        // Fields are numbered from 1, so field 1 is names[0].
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

} // namespace

struct TSkinChecker::Seen final : TContentObserver
{
    // Each entry holds line, field and message; the error kind is not kept.
    std::vector<std::tuple<int, int, QByteArray>> errors;
    std::vector<int> buttons;
    // Run takes the n-th entry as the n-th button's command, so the order must match ButtonRecs.
    std::vector<int32_t> commands; // as written, one a button
    int fontsLine = 0;

    void Error(int line, int field, ErrorKind, const QByteArray &message) override { errors.emplace_back(line, field, message); }
    void SkinButton(int, int line) override { buttons.push_back(line); }
    void SkinCommand(int, int, int32_t code) override { commands.push_back(code); }
    // Stays 0 when no font line was read, which checkFonts takes to mean there is none.
    void SkinFonts(int line) override { fontsLine = line; }
};

// The font names of the font line, for the check; the rest of the line the player's alone.
struct TSkinChecker::Fonts final : TSkinFontSink
{
    std::vector<std::pair<TSkinControl, QByteArray>> names;

    // Kept in the order the font line gives them; the sizes and colours are not checked.
    void SetFontName(TSkinControl control, const QByteArray &name) override { names.emplace_back(control, name); }
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};

TSkinChecker::TSkinChecker(TCheckContext &check)
    : m_c(check)
    , m_p(check.Problems())
    , m_placement(check)
    , m_skinDir(QLatin1String(kDataFolder) + QLatin1Char('/') + QLatin1String(kSkinFolder) + QLatin1Char('/'))
{
}

void TSkinChecker::Run()
{
    const auto content = m_c.ReadContent(QLatin1String(kSkinFileName), QStringLiteral("skin"));
    // Without readable content nothing else in the skin is checked.
    if (!content)
        return;
    const QString file = content->display;
    TContentFile reader = TContentFile::FromBytes(content->data);
    TSkinContent skin;
    Seen seen;
    Fonts fonts;
    ParseSkin(reader, m_c.Root() + QLatin1String(kDataFolder) + QLatin1Char('/'), skin, fonts, &seen);
    checkReading(seen, file);
    checkFonts(seen, fonts, file);

    checkWindow(skin, file);
    const std::optional<QImage> background = checkBackground(file);
    // The background is passed so that the mask's size can be compared with it.
    const std::optional<QImage> mask = checkMask(skin.Tlo.Corner, background, file);

    std::vector<TPlaced> placed = checkBoxes(skin, file);
    m_c.Summary().Buttons = int(skin.ButtonRecs.size());
    for (size_t n = 0; n < skin.ButtonRecs.size(); ++n) {
        // The command as written: the record keeps only its low 8 bits.
        const TBatonRec &b = skin.ButtonRecs[n];
        // Falls back to the stored value when fewer commands were seen than there are buttons.
        const int32_t written = n < seen.commands.size() ? seen.commands[n] : b.Action;
        placed.push_back(checkButton(n, b, seen.buttons[n], written, file));
    }
    // The first three places are the boxes from checkBoxes, the rest the buttons.
    m_placement.CheckCovered({placed.begin(), placed.begin() + 3}, {placed.begin() + 3, placed.end()}, file);
    m_placement.CheckOutline(skin.Tlo.Corner, mask, placed, file);
    // The count bounds the button numbers a picture name may carry.
    checkStrayPictures(skin.ButtonRecs.size());
    checkPartners();
}

void TSkinChecker::checkReading(const Seen &seen, const QString &file)
{
    for (size_t e = 0; e < seen.errors.size(); ++e) {
        const auto &[line, field, message] = seen.errors[e];
        QString text = QStringLiteral("%1: %2").arg(fieldName(line, field, seen.buttons, seen.fontsLine), FromAnsi(message));
        // Only the first error gets this note; the rest are listed as they come.
        if (e == 0)
            text += QStringLiteral("; the player stops reading the skin here and shows an unskinned window");
        m_p.Error(file, line, text);
    }
}

void TSkinChecker::checkFonts(const Seen &seen, const Fonts &fonts, const QString &file)
{
    if (seen.fontsLine == 0)
        m_p.Warning(file, 0, QStringLiteral("no font line (marker 03) after the buttons: the tree, the description and "
                                            "the title keep the player's own fonts and colours"));
    for (const auto &[control, ansiName] : fonts.names) {
        // The player asks for the mapped family first and the name itself second; a name
        // that maps to nothing is found on no packed disc, and Qt draws with its fallback.
        const QString name = FromAnsi(ansiName);
        // Skipped are blank names, names FontFamilyFor maps to some other family, and names that
        // already are a mapped family, compared trimmed and ignoring case; only a name mapping to
        // itself alone is reported.
        if (name.trimmed().isEmpty() || FontFamilyFor(name) != name
            || MappedFontFamilies().contains(name.trimmed(), Qt::CaseInsensitive))
            continue;
        // TSkinControl::Nazwa is the title, TSkinControl::Menu the tree, and any other control the
        // description.
        const char *what = control == TSkinControl::Nazwa ? "title" : control == TSkinControl::Menu ? "tree" : "description";
        m_p.Warning(file, seen.fontsLine, QStringLiteral("the %1 font \"%2\" maps to no font a packed disc brings: the "
                                                         "player draws that text with a fallback face")
                                              .arg(QLatin1String(what), name));
    }
}

void TSkinChecker::checkWindow(const TSkinContent &skin, const QString &file)
{
    // Stored even when invalid, so later checks see the same size; they test for an empty window
    // themselves.
    m_c.SetWindow(QSize(skin.Tlo.Width, skin.Tlo.Height));
    if (skin.Tlo.Width <= 0 || skin.Tlo.Height <= 0)
        m_p.Error(file, 1, QStringLiteral("the window is %1 × %2 pixels").arg(skin.Tlo.Width).arg(skin.Tlo.Height));
    else if (skin.Tlo.Width > 8192 || skin.Tlo.Height > 8192)
        m_p.Error(file, 1, QStringLiteral("the window is %1 × %2 pixels: the player keeps each side at most 8192").arg(skin.Tlo.Width).arg(skin.Tlo.Height));
}

std::optional<QImage> TSkinChecker::checkBackground(const QString &file)
{
    std::optional<QImage> background;
    const QSize window = m_c.Window();
    const QString relative = m_skinDir + QLatin1String(kBackgroundFileName);
    // A missing file is an error; a file that is there but can't be reached or decoded leaves the
    // result empty, with the report left to DiskPath or Picture.
    if (!FileExists(TContentPath(m_c.Root() + relative)))
        m_p.Error(file, 1, QStringLiteral("the background %1 is missing: the player shows \"Brak pliku z grafiką!\" and ends")
                               .arg(m_c.Display(relative)));
    else if (const auto local = m_c.DiskPath(relative, file, 1, QStringLiteral("background")))
        background = m_c.Picture(*local, file, 1, QStringLiteral("the background"));
    // Compared only when the background decoded and the window has a size.
    if (background && background->size() != window && !window.isEmpty())
        m_p.Warning(file, 1, QStringLiteral("the background is %1 × %2 pixels, the window %3 × %4: it is drawn at its own size")
                                 .arg(background->width()).arg(background->height()).arg(window.width()).arg(window.height()));
    return background;
}

std::optional<QImage> TSkinChecker::checkMask(int32_t corner, const std::optional<QImage> &background, const QString &file)
{
    std::optional<QImage> mask;
    const QString relative = m_skinDir + QLatin1String(kMaskFileName);
    const bool exists = FileExists(TContentPath(m_c.Root() + relative));
    // The mask is read only for corner -1; for any other corner a mask file present is not looked
    // at.
    if (corner == -1 && !exists) {
        m_p.Warning(file, 1, QStringLiteral("corner -1 takes the outline from the mask %1, which is missing: the window is a plain rectangle")
                                 .arg(m_c.Display(relative)));
    } else if (corner == -1) {
        if (const auto local = m_c.DiskPath(relative, file, 1, QStringLiteral("mask"))) {
            mask = m_c.Picture(*local, file, 1, QStringLiteral("the mask"));
            // Compared only when both pictures decoded.
            if (mask && background && mask->size() != background->size())
                m_p.Error(file, 1, QStringLiteral("the mask is %1 × %2 pixels, the background %3 × %4: the outline "
                                                  "does not follow the picture")
                                       .arg(mask->width()).arg(mask->height()).arg(background->width()).arg(background->height()));
        }
    }
    return mask;
}

std::vector<TPlaced> TSkinChecker::checkBoxes(const TSkinContent &skin, const QString &file)
{
    const TBox *boxes[] = {&skin.MenuBox, &skin.OpisBox, &skin.NazwaBox};
    const char *boxNames[] = {"the tree's box", "the description's box", "the title's box"};
    std::vector<TPlaced> placed;
    for (int i = 0; i < 3; ++i) {
        const QRect box(boxes[i]->Left, boxes[i]->Top, boxes[i]->Width, boxes[i]->Height);
        checkBox(box, QLatin1String(boxNames[i]), file, i + 2);
        placed.push_back({box, QLatin1String(boxNames[i]), i + 2, boxes[i] == &skin.MenuBox});
    }
    m_placement.CheckOverlaps(placed, file);
    return placed;
}

TPlaced TSkinChecker::checkButton(size_t n, const TBatonRec &b, int line, int32_t written, const QString &file)
{
    const QString name = QStringLiteral("button %1 %2").arg(n).arg(quotedContent(b.Name));
    checkBox(QRect(b.Left, b.Top, b.Width, b.Height), name, file, line);
    // The sizes are those of the pictures that decoded, in the order normal, hover, click.
    checkButtonSizes(b, checkButtonPictures(n, b, name, line, file), name, line, file);
    checkCommand(b, written, name, line, file);
    return {QRect(b.Left, b.Top, b.Width, b.Height), name, line, true};
}

std::vector<std::pair<QString, QSize>> TSkinChecker::checkButtonPictures(size_t n, const TBatonRec &b, const QString &name,
                                                                         int line, const QString &file)
{
    struct Pic { const char *suffix; bool needed; const char *role; };
    // The normal picture is always needed, the hover one only with HasOver and the click one only
    // with HasClick. Button 3's normal picture is the skin folder, "3" and kButtonNormalSuffix.
    const Pic pics[] = {{kButtonNormalSuffix, true, "normal"}, {kButtonHoverSuffix, b.HasOver, "hover"}, {kButtonClickSuffix, b.HasClick, "click"}};
    std::vector<std::pair<QString, QSize>> sizes;
    for (const Pic &pic : pics) {
        if (!pic.needed)
            continue;
        const QString relative = m_skinDir + QString::number(n) + QLatin1String(pic.suffix);
        if (!FileExists(TContentPath(m_c.Root() + relative))) {
            // A missing picture adds no size, so sizes[0] may be the hover picture when the normal
            // one is missing.
            m_p.Error(file, line, QStringLiteral("%1 has no %2 picture %3: the player stops applying the skin there")
                                      .arg(name, QLatin1String(pic.role), m_c.Display(relative)));
            continue;
        }
        if (const auto local = m_c.DiskPath(relative, file, line, QStringLiteral("picture"))) {
            if (const auto image = m_c.Picture(*local, file, line, QStringLiteral("%1's %2 picture").arg(name, QLatin1String(pic.role))))
                sizes.emplace_back(QLatin1String(pic.role), image->size());
        }
    }
    return sizes;
}

void TSkinChecker::checkButtonSizes(const TBatonRec &b, const std::vector<std::pair<QString, QSize>> &sizes,
                                    const QString &name, int line, const QString &file)
{
    // Only the first picture is compared with the button, and only when the button has a positive
    // size; it counts as cut off when it is wider or taller than the button.
    if (!sizes.empty() && b.Width > 0 && b.Height > 0 && sizes[0].second != QSize(b.Width, b.Height)) {
        const QSize pic = sizes[0].second;
        const bool cut = pic.width() > b.Width || pic.height() > b.Height;
        m_p.Warning(file, line, QStringLiteral("%1's %2 picture is %3 × %4 pixels, the button %5 × %6: it is drawn at "
                                               "its own size from the button's top-left corner%7")
                                    .arg(name, sizes[0].first).arg(pic.width()).arg(pic.height())
                                    .arg(b.Width).arg(b.Height)
                                    .arg(cut ? QStringLiteral(", cut off at the button's edge") : QString()));
    }
    // Each later picture is compared with the first, so normal 40 × 20 and hover 42 × 20 give one
    // warning, at the hover picture.
    for (size_t k = 1; k < sizes.size(); ++k) {
        if (sizes[k].second != sizes[0].second) {
            m_p.Warning(file, line, QStringLiteral("%1's %2 picture is %3 × %4 pixels, its %5 picture %6 × %7: the "
                                                   "button changes size under the pointer")
                                        .arg(name, sizes[k].first).arg(sizes[k].second.width()).arg(sizes[k].second.height())
                                        .arg(sizes[0].first).arg(sizes[0].second.width()).arg(sizes[0].second.height()));
        }
    }
}

void TSkinChecker::checkCommand(const TBatonRec &b, int32_t written, const QString &name, int line, const QString &file)
{
    // A command written as 258 keeps its low 8 bits, 258 & 0xFF = 2, so the message names 2 as
    // what is read.
    if (written < 0 || written > 255)
        m_p.Error(file, line, QStringLiteral("%1 has the command %2, outside 0 to 255: the player keeps its low 8 bits "
                                             "and reads it as %3 (commands are 0 to 9)")
                                  .arg(name).arg(written).arg(b.Action));
    else if (b.Action > kLastCommand)
        m_p.Warning(file, line, QStringLiteral("%1 has the command %2, which does nothing (commands are 0 to 9)").arg(name).arg(b.Action));
    // Only a link command whose target lacks kLinkPrefix is checked here; an empty target is left
    // alone.
    if (b.Action == cmdLink && !b.Target.contains(kLinkPrefix)) {
        const QString target = FromAnsi(b.Target);
        if (target.contains(QLatin1String("://")))
            m_p.Error(file, line, QStringLiteral("%1's link \"%2\" is written with slashes: the player takes only "
                                                 "targets holding http:\\\\ as links, and opens this one as a file of the disc")
                                      .arg(name, target));
        else if (!target.isEmpty()) {
            // Called for its reports; the path it returns is not used.
            m_c.DiskPath(target, file, line, QStringLiteral("%1's target").arg(name));
            m_c.CheckWindowsProgram(target, file, line, QStringLiteral("%1's target").arg(name));
        }
    }
}

void TSkinChecker::checkStrayPictures(size_t buttons)
{
    const QDir dir(TContentPath(m_c.Root() + m_skinDir).Local());
    // Matches digits, an underscore, A, B or C and ".bmp", ignoring case. With 3 buttons,
    // "3_A.bmp" is reported and "2_A.bmp" is not.
    static const QRegularExpression pictureName(QStringLiteral("^(\\d+)_[ABC]\\.bmp$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = pictureName.match(entry);
        if (m.hasMatch() && m.captured(1).toULongLong() >= buttons)
            m_p.Warning(m_c.Display(m_skinDir + entry), 0, QStringLiteral("belongs to no button: the skin has %1 button(s)").arg(buttons));
    }
}

void TSkinChecker::checkBox(const QRect &box, const QString &what, const QString &file, int line)
{
    // A box of no size is reported once and not tested against the window.
    if (box.width() <= 0 || box.height() <= 0) {
        m_p.Warning(file, line, QStringLiteral("%1 is %2 × %3 pixels: it cannot be seen").arg(what).arg(box.width()).arg(box.height()));
        return;
    }
    // Without a valid window size there is nothing to test the box against.
    if (m_c.Window().isEmpty())
        return;
    const QRect window(QPoint(0, 0), m_c.Window());
    if (!window.intersects(box)) {
        m_p.Error(file, line, QStringLiteral("%1 (left %2, top %3, %4 × %5) lies outside the %6 × %7 window: it cannot be seen")
                                  .arg(what).arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())
                                  .arg(m_c.Window().width()).arg(m_c.Window().height()));
    } else if (!window.contains(box)) {
        m_p.Warning(file, line, QStringLiteral("%1 (left %2, top %3, %4 × %5) reaches outside the %6 × %7 window: part of it is cut off")
                                    .arg(what).arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())
                                    .arg(m_c.Window().width()).arg(m_c.Window().height()));
    }
}

void TSkinChecker::checkPartners()
{
    // High-resolution partners "X@2x.ext": the player uses one only where it decodes and is
    // exactly twice the size of X.ext, and otherwise draws X.ext scaled, without a word.
    const QDir dir(TContentPath(m_c.Root() + m_skinDir).Local());
    static const QRegularExpression partnerName(QStringLiteral("^(.+)@2x(\\.[^.]*)?$"));
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = partnerName.match(entry);
        if (!m.hasMatch())
            continue;
        const QString shown = m_c.Display(m_skinDir + entry);
        const QString base = m.captured(1) + m.captured(2);
        if (!dir.exists(base)) {
            m_p.Warning(shown, 0, QStringLiteral("is the high-resolution partner of %1, which is missing: the player never shows it")
                                      .arg(m_c.Display(m_skinDir + base)));
            continue;
        }
        QImage picture;
        // A base picture that fails to load is passed over without a report.
        try {
            picture = LoadPictureFile(dir.filePath(base));
        } catch (...) {
            continue; // its own check says what is wrong with it
        }
        try {
            const QImage partner = LoadPictureFile(dir.filePath(entry));
            // An empty result means the partner's size fits its base picture.
            const QString problem = PartnerSizeProblem(picture.size(), partner.size());
            if (!problem.isEmpty())
                m_p.Warning(shown, 0, QStringLiteral("is %1 (twice %2): the player ignores it and scales %2")
                                          .arg(problem, m_c.Display(m_skinDir + base)));
        } catch (const Exception &e) {
            // A partner that throws while loading is reported with the exception's text, and one
            // too large to allocate with its own message.
            m_p.Warning(shown, 0, QStringLiteral("does not decode (%1): the player ignores it and scales %2")
                                      .arg(MessageText(e), m_c.Display(m_skinDir + base)));
        } catch (const std::bad_alloc &) {
            m_p.Warning(shown, 0, QStringLiteral("is too large to decode: the player ignores it and scales %1").arg(m_c.Display(m_skinDir + base)));
        }
    }
}
