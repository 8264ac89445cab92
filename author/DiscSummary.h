#pragma once

#include <QString>

class QJsonObject;
class TProblems;

// What a checked disc holds, for the line check ends with.
struct TDiscSummary
{
    int Items = 0;
    int Levels = 0; // the tree's depth
    int Buttons = 0;
    int Tracks = 0;
    int Pictures = 0; // skin pictures and screenshots that exist
    qint64 Bytes = 0; // every regular file under the root

    // "6 items in 2 levels, 5 buttons, ...; 0 errors, 1 warning"
    QString Text(const TProblems &problems) const;
    QJsonObject Json() const;
};
