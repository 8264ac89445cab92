#pragma once

#include <QRegion>

// The rounded rectangle from (0, 0) to (w, h), exclusive, with corner ellipses of the given
// width and height; a corner below 2 gives the plain rectangle, an empty size no region.
QRegion RoundRectRegion(int w, int h, int corner);
