#pragma once

#include "pictures/MetafileModule.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Draws a Windows metafile (placeable .wmf) or an enhanced metafile (.emf) into a picture at
// its natural size: the frame the file records, at 96 pixels per inch. Throws EInvalidGraphic
// for a damaged or empty file, or one whose natural size is over the picture size limit.
// The file is decoded and drawn in a short-lived child process with a time and memory limit,
// which loads the metafile module for it (MetafileModule.h): a file that crashes or stalls the
// decoder is refused like any damaged one, and so is every metafile, with the loader's
// reason, when the module cannot be loaded. This process never maps the module.
QImage RenderWmf(const QByteArray &data);
QImage RenderEmf(const QByteArray &data);
// The same with the module named: RenderWmf and RenderEmf take MetafileModulePath().
QImage RenderMetafile(VornelleMetafileKind kind, const QByteArray &data, const QString &module);

// Where the metafile module is: VORNELLE_METAFILE when it is set and not empty, else
// vornelle-metafile.so in the support folder when it is there, else beside the executable.
QString MetafileModulePath();

// Text of a WMF in its font's character set as UTF-8 XML text, the converter the player lends
// the module (VornelleTextToXml). Windows-1250 where the set names none.
extern "C" char *MetafileTextToXml(unsigned charset, const char *text);
