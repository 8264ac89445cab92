#pragma once

#include "author/DiscCheckPlacement.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class TCheckContext;
class TProblems;
struct TBatonRec;
struct TSkinContent;

// The skin file: the window, its background and mask, the boxes, the buttons with their
// pictures and commands, the high-resolution partners; what the window shows of the boxes
// and buttons is the placement check's.
class TSkinChecker final
{
public:
    explicit TSkinChecker(TCheckContext &check);

    void Run();

private:
    struct Seen;  // what reading the skin reported, line by line
    struct Fonts; // the font line's names

    // The errors that stop the player's reading, and the font line.
    void checkReading(const Seen &seen, const QString &file);
    void checkFonts(const Seen &seen, const Fonts &fonts, const QString &file);
    // The window's size, its background and (for corner -1) its mask.
    void checkWindow(const TSkinContent &skin, const QString &file);
    std::optional<QImage> checkBackground(const QString &file);
    std::optional<QImage> checkMask(int32_t corner, const std::optional<QImage> &background, const QString &file);
    // The title, tree and description boxes where they lie.
    std::vector<TPlaced> checkBoxes(const TSkinContent &skin, const QString &file);
    TPlaced checkButton(size_t n, const TBatonRec &b, int line, int32_t written, const QString &file);
    // A button's pictures, each with its role ("normal", "hover", "click") and size.
    std::vector<std::pair<QString, QSize>> checkButtonPictures(size_t n, const TBatonRec &b, const QString &name,
                                                               int line, const QString &file);
    void checkButtonSizes(const TBatonRec &b, const std::vector<std::pair<QString, QSize>> &sizes, const QString &name,
                          int line, const QString &file);
    void checkCommand(const TBatonRec &b, int32_t written, const QString &name, int line, const QString &file);
    void checkBox(const QRect &box, const QString &what, const QString &file, int line);
    // Pictures of buttons the skin does not have.
    void checkStrayPictures(size_t buttons);
    void checkPartners();

    TCheckContext &m_c;
    TProblems &m_p;
    TPlacementChecker m_placement;
    const QString m_skinDir; // the skin's pictures, from the root
};
