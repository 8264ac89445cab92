#pragma once

#include "pictures/MetafileModule.h"

#include <QByteArray>
#include <QImage>

// The metafile module's work (vornelle-metafile.so, MetafileModule.h): a metafile into a
// vector drawing by libwmf or libemf2svg, the drawing into a picture by Qt Svg. Runs in the
// child that decodes a metafile; the fuzz targets and tests call it in their own process.

// A metafile turned into a vector drawing (SVG) with its natural size in pixels.
struct TMetafileDrawing
{
    QByteArray Svg;
    int Width = 0;
    int Height = 0;
};

// The decoding step alone. Throws EInvalidGraphic. Text of a WMF goes through textToXml (the
// player's MetafileTextToXml).
TMetafileDrawing WmfToSvg(const QByteArray &data, VornelleTextToXml textToXml);
TMetafileDrawing EmfToSvg(const QByteArray &data);
// Draws a decoded metafile at its natural size; throws EInvalidGraphic for a drawing that
// cannot be read or whose size is over the picture size limit.
QImage RenderMetafileDrawing(const TMetafileDrawing &drawing);
