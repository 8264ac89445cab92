/*
 * Turns the disc check's counts into the closing line of a text report and into the "summary"
 * object of a JSON report, with the counts of errors and warnings taken from the problems found.
 */
#include "author/DiscSummary.h"

#include "author/Problems.h"

#include <QJsonObject>
#include <QString>

QString TDiscSummary::Text(const TProblems &problems) const
{
    // Errors and warnings come from the problems passed in, not from the summary, so the same
    // summary can be shown against problems that were remapped to the sources afterwards.
    return QStringLiteral("%1 item(s) in %2 level(s), %3 button(s), %4 track(s), %5 picture(s), %6 bytes on disc; "
                          "%7 error(s), %8 warning(s)")
        .arg(Items).arg(Levels).arg(Buttons).arg(Tracks).arg(Pictures).arg(Bytes)
        .arg(problems.Errors()).arg(problems.Warnings());
}

QJsonObject TDiscSummary::Json() const
{
    // Only the disc's counts go here; the JSON report gives the errors and warnings itself.
    QJsonObject o;
    o[QStringLiteral("items")] = Items;
    o[QStringLiteral("levels")] = Levels;
    o[QStringLiteral("buttons")] = Buttons;
    o[QStringLiteral("tracks")] = Tracks;
    o[QStringLiteral("pictures")] = Pictures;
    o[QStringLiteral("bytes")] = Bytes;
    return o;
}
