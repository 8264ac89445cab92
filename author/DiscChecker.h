#pragma once

#include "author/DiscCheck.h"
#include "content/Ansi.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QRegion;

// The disc check's parts: the disc's paths and content files (DiscCheck.cpp), the menu with
// its screenshots and music (DiscCheckMenu.cpp), the skin with its pictures
// (DiscCheckSkin.cpp), what the window shows of its boxes and buttons (DiscCheckPlacement.cpp).
// Internal to the check.

// A content text in quotes, as shown.
inline QString quotedContent(const QByteArray &contentText)
{
    return QLatin1Char('"') + FromAnsiLine(contentText) + QLatin1Char('"');
}

// A content file's bytes, and how its lines are found again for messages.
struct TContentBytes
{
    QByteArray data;
    QString display; // the name used in messages
    QString path;    // the local file
};

// A box or a button where the skin puts it, for the checks of what the window shows of it.
struct TPlaced
{
    QRect rect;
    QString what; // "the tree's box", "button 0 \"Uruchom\""
    int line = 0;
    bool clickable = false;
};

class TDiscChecker final
{
public:
    TDiscChecker(const QString &root, const TCheckOptions &options);

    TProblems Run();
    const TDiscSummary &Summary() const { return m_summary; }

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
    // A content file of the data folder, its text checked; kind ("menu", "skin") names it
    // when it is missing.
    std::optional<TContentBytes> readContent(const QString &name, const QString &kind);
    void checkText(const TContentBytes &c);
    void checkMenu();
    void checkSkin();
    std::optional<QImage> picture(const QString &local, const QString &file, int line, const QString &what);
    void checkScreenshot(const QByteArray &path, const QString &file, int line);
    void checkMusic(const QByteArray &path, const QString &file, int line);
    // A target with a Windows program's extension, which no Linux desktop runs.
    void checkWindowsProgram(const QString &target, const QString &file, int line, const QString &what);
    void checkBox(const QRect &box, const QString &what, const QString &file, int line);
    void checkPartners(const QString &skinDir);
    // What of the boxes and buttons the window's outline hides (corner, or the mask for
    // corner -1), and a mask that looks inverted (DiscCheckPlacement.cpp).
    void checkOutline(int32_t corner, const std::optional<QImage> &mask, const std::vector<TPlaced> &placed,
                      const QString &file);
    // False when the mask leaves nothing of the window, which says all there is to say.
    bool checkMaskCoverage(const QRegion &outline, const QSize &maskSize, const std::vector<TPlaced> &placed,
                           const QString &file);
    // The title, the tree and the description pane over one another.
    void checkOverlaps(const std::vector<TPlaced> &boxes, const QString &file);
    // Buttons under the tree or the pane, which the player draws above every button.
    void checkCovered(const std::vector<TPlaced> &boxes, const std::vector<TPlaced> &buttons, const QString &file);

    TCheckOptions m_options;
    QString m_display;
    QString m_root;
    QSize m_window;
    TProblems m_p;
    TDiscSummary m_summary;
    QSet<QString> m_pictures; // local paths
};
