#include "author/HiddenParts.h"

#include <QStringList>

qint64 RegionArea(const QRegion &region)
{
    qint64 area = 0;
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

QString HiddenPartName(const QRect &box, const QRegion &hidden)
{
    if (hidden.isEmpty())
        return {};
    const QPoint corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    const char *cornerNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    // A side is hidden when both its corners and its middle are; its corners are then said
    // with it.
    const QPoint middles[] = {{box.center().x(), box.top()}, {box.right(), box.center().y()},
                              {box.center().x(), box.bottom()}, {box.left(), box.center().y()}};
    const char *sideNames[] = {"top", "right", "bottom", "left"};
    bool cornerHidden[4];
    for (int c = 0; c < 4; ++c)
        cornerHidden[c] = hidden.contains(corners[c]);
    bool cornerSaid[4] = {};
    QStringList sides;
    for (int s : {0, 2, 3, 1}) { // said top, bottom, left, right
        const int a = s;           // the side's first corner, clockwise
        const int b = (s + 1) % 4; // and its second
        if (cornerHidden[a] && cornerHidden[b] && hidden.contains(middles[s])) {
            sides << QLatin1String(sideNames[s]);
            cornerSaid[a] = cornerSaid[b] = true;
        }
    }
    QStringList lone;
    for (int c = 0; c < 4; ++c) {
        if (cornerHidden[c] && !cornerSaid[c])
            lone << QLatin1String(cornerNames[c]);
    }
    QStringList middlesOnly;
    // The middle of a side beside a hidden side belongs to that side's part: the top side of
    // a box hidden to below its middle is still its top side.
    auto sideHidden = [&](int s) { return sides.contains(QLatin1String(sideNames[s])); };
    for (int s : {0, 2, 3, 1}) {
        if (!sideHidden(s) && !sideHidden((s + 1) % 4) && !sideHidden((s + 3) % 4) && hidden.contains(middles[s]))
            middlesOnly << QLatin1String(sideNames[s]);
    }
    auto joined = [](const QStringList &words) {
        if (words.size() <= 1)
            return words.join(QString());
        return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
    };
    if (sides.size() == 4)
        return QStringLiteral("its edges all round");
    QStringList parts;
    if (!sides.isEmpty())
        parts << QStringLiteral("its %1 %2").arg(joined(sides), QLatin1String(sides.size() == 1 ? "side" : "sides"));
    if (!lone.isEmpty())
        parts << QStringLiteral("its %1 %2").arg(joined(lone), QLatin1String(lone.size() == 1 ? "corner" : "corners"));
    if (!middlesOnly.isEmpty())
        parts << QStringLiteral("the middle of its %1 %2").arg(joined(middlesOnly), QLatin1String(middlesOnly.size() == 1 ? "side" : "sides"));
    if (parts.isEmpty())
        return QStringLiteral("pixels inside it");
    return parts.join(QStringLiteral(" and "));
}
