#include "skin/PartnerOutline.h"

#include "core/SysUtils.h"
#include "pictures/Picture.h"
#include "skin/WindowOutline.h"

#include <new>

// Builds an outline only for a pixel ratio of 2 and a non-empty mask size. A decode failure, an
// out-of-memory error, a size mismatch or an empty region all give none.
std::optional<QRegion> PartnerOutline(const QString &maskPath, const QSize &maskSize, const QSize &window,
                                      qreal deviceRatio, qsizetype maxRects)
{
    if (!qFuzzyCompare(deviceRatio, 2.0) || maskSize.isEmpty())
        return std::nullopt;
    const QString partner = ExistingPartner(maskPath);
    if (partner.isEmpty())
        return std::nullopt;
    QImage mask;
    try {
        mask = LoadPictureFile(partner);
    } catch (const EInvalidGraphic &) {
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    if (!PartnerSizeProblem(maskSize, mask.size()).isEmpty())
        return std::nullopt;
    // The window is doubled because the partner's pixels are device pixels.
    std::optional<QRegion> region = MaskOutline(mask, window * 2, maxRects);
    if (!region || region->isEmpty())
        return std::nullopt;
    return region;
}
