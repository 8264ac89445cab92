#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

// Window outline from a mask picture. A pixel is transparent when each of its red, green and
// blue values lies between the transparent colour's value and that value plus the
// tolerance's (at most 255), both ends included; every other pixel belongs to the outline.
// Colours are colour numbers (red in bits 0-7, green 8-15, blue 16-23; negative numbers are
// system colours).

// Runs of opaque pixels, top row first: the pure scan. Each run is one pixel high; the runs
// of a row are maximal, left to right, and never touch.
std::vector<QRect> ScanOpaqueRuns(const QImage &bitmap, int32_t transparentColor, int32_t tolerance);

// none (std::nullopt) for a null/absent bitmap
std::optional<QRegion> BitmapToRegion(const QImage *bitmap, int32_t transparentColor, int32_t tolerance);

// What a window can take as its outline.
struct TOutlineLimit
{
    enum TWhenFiner { Coarsen, Refuse };

    QSize Clip;             // the window: the mask's pixels outside it are left out
    qsizetype MaxRects = 0; // at most this many rectangles (at least 1)
    TWhenFiner WhenFiner = Coarsen;
};

// The same, clipped to the window first. An outline finer than MaxRects rectangles is made
// coarser, blocks of 2 x 2, 4 x 4, ... pixels at a time, until it fits: a block belongs to the
// outline when any of its pixels does, so nothing of the mask's opaque part is lost. With
// Refuse, such an outline gives none instead.
std::optional<QRegion> BitmapToRegion(const QImage *bitmap, int32_t transparentColor, int32_t tolerance,
                                      const TOutlineLimit &limit);
