#pragma once

#include <QRegion>
#include <QSize>
#include <QString>

#include <optional>

// The window's outline from the mask's high-resolution partner ("TLO_Alpha@2x.jpg"), in device
// pixels of a screen of pixel ratio 2: twice as fine as the 1x mask's outline scaled up. The
// same threshold as the 1x mask (black with a tolerance of 100 per channel), clipped to the
// window. None where it does not apply: another ratio, no partner, a partner that does not
// decode or is not exactly twice the size of the mask (maskSize), or one too fine to send.
std::optional<QRegion> PartnerOutline(const QString &maskPath, const QSize &maskSize, const QSize &window,
                                      qreal deviceRatio, qsizetype maxRects);
