#pragma once

#include "author/DiscSummary.h"
#include "author/Problems.h"
#include "content/Ansi.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

// What every part of the disc check reads and where it reports: the disc's paths, the
// problems found, the summary, the window's size once the skin gives it, and the pictures
// decoded. The parts are the menu (DiscCheckMenu), the skin (DiscCheckSkin) and what the
// window shows of the skin's boxes and buttons (DiscCheckPlacement). Internal to the check.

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

class TCheckContext final
{
public:
    explicit TCheckContext(const QString &root);

    // The root as the author gave it, for messages, and as a local folder ending in '/'.
    const QString &RootShown() const { return m_display; }
    const QString &Root() const { return m_root; }
    QString Display(const QString &relative) const { return m_display + QLatin1Char('/') + relative; }
    QString DisplayLocal(const QString &local) const
    {
        return local.startsWith(m_root) ? Display(local.mid(m_root.size())) : local;
    }

    TProblems &Problems() { return m_p; }
    TDiscSummary &Summary() { return m_summary; }
    // The window's size as the skin gives it; empty until the skin is read.
    QSize Window() const { return m_window; }
    void SetWindow(const QSize &window) { m_window = window; }
    // The pictures looked at, each counted once.
    int PictureCount() const { return int(m_pictures.size()); }

    // The local file a path of the disc (relative to the root, as content writes it) names,
    // after the player's case-insensitive matching; reports a missing, case-only or escaping
    // path and gives nothing when there is no file to look at.
    std::optional<QString> DiskPath(const QString &relative, const QString &file, int line, const QString &what,
                                    bool warnMissingOnly = false);
    // A content file of the data folder, its text checked; kind ("menu", "skin") names it
    // when it is missing.
    std::optional<TContentBytes> ReadContent(const QString &name, const QString &kind);
    std::optional<QImage> Picture(const QString &local, const QString &file, int line, const QString &what);
    // A target with a Windows program's extension, which no Linux desktop runs.
    void CheckWindowsProgram(const QString &target, const QString &file, int line, const QString &what);

private:
    void checkText(const TContentBytes &c);

    QString m_display;
    QString m_root;
    QSize m_window;
    TProblems m_p;
    TDiscSummary m_summary;
    QSet<QString> m_pictures; // local paths
};
