#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QRegion;
class QSize;
class TCheckContext;
class TProblems;

// A box or a button where the skin puts it, for the checks of what the window shows of it.
struct TPlaced
{
    QRect rect;
    QString what; // "the tree's box", "button 0 \"Uruchom\""
    int line = 0;
    bool clickable = false;
};

// Where the skin puts its boxes and buttons against what the window shows: the outline that
// cuts the window's corners or follows the mask, and the boxes over one another.
class TPlacementChecker final
{
public:
    explicit TPlacementChecker(TCheckContext &check);

    // The title, the tree and the description pane over one another.
    void CheckOverlaps(const std::vector<TPlaced> &boxes, const QString &file);
    // Buttons under the tree or the pane, which the player draws above every button.
    void CheckCovered(const std::vector<TPlaced> &boxes, const std::vector<TPlaced> &buttons, const QString &file);
    // What of the boxes and buttons the window's outline hides (corner, or the mask for
    // corner -1), and a mask that looks inverted.
    void CheckOutline(int32_t corner, const std::optional<QImage> &mask, const std::vector<TPlaced> &placed,
                      const QString &file);

private:
    // False when the mask leaves nothing of the window, which says all there is to say.
    bool checkMaskCoverage(const QRegion &outline, const QSize &maskSize, const std::vector<TPlaced> &placed,
                           const QString &file);

    TCheckContext &m_c;
    TProblems &m_p;
};
