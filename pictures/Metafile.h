#pragma once

#include <QByteArray>
#include <QImage>

// Draws a Windows metafile (placeable .wmf) or an enhanced metafile (.emf) into a picture at
// its natural size: the frame the file records, at 96 pixels per inch. Throws EInvalidGraphic
// for a damaged or empty file, or one whose natural size is over the picture size limit.
// The file is decoded in a short-lived child process with a time and memory limit, so that
// a file that crashes or stalls the decoder is refused like any damaged one.
QImage RenderWmf(const QByteArray &data);
QImage RenderEmf(const QByteArray &data);

// A metafile turned into a vector drawing (SVG) with its natural size in pixels.
struct TMetafileDrawing
{
    QByteArray Svg;
    int Width = 0;
    int Height = 0;
};

// The decoding step alone, in the calling process (the child's work, and the fuzz targets').
// Throws EInvalidGraphic.
TMetafileDrawing WmfToSvg(const QByteArray &data);
TMetafileDrawing EmfToSvg(const QByteArray &data);
// Draws a decoded metafile; throws EInvalidGraphic for a drawing that cannot be read.
QImage RenderMetafileDrawing(const TMetafileDrawing &drawing);
