#pragma once

#include <QByteArray>
#include <QImage>

// Draws a Windows metafile (placeable .wmf) or an enhanced metafile (.emf) into a picture at
// its natural size: the frame the file records, at 96 pixels per inch. Throws EInvalidGraphic
// for a damaged or empty file, or one whose natural size is over the picture size limit.
QImage RenderWmf(const QByteArray &data);
QImage RenderEmf(const QByteArray &data);
