#pragma once

#include <QList>

// The alpha values a fade sets, in order: the starting value, the value again after the
// repaint's, the steps, and the final value.
inline QList<int> FadeValues(int step, bool in)
{
    QList<int> values;
    if (in) {
        values << 0;
        for (int v = 0; v < 255; v += step)
            values << v;
        values << 255;
    } else {
        values << 255;
        for (int v = 255; v > 0; v -= step)
            values << v;
        values << 0;
    }
    return values;
}
