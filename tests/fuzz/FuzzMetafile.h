#pragma once

// The body shared by the WMF and EMF targets: the metafile module's work (MetafileDraw.h) in
// this process, the decoding step as the child runs it, then, for a drawing of modest size, the
// drawing as the module makes it there.

#include "FuzzCheck.h"

#include "core/SysUtils.h"
#include "pictures/Jpeg.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileDraw.h"

#include <QGuiApplication>

#include <cstdint>

inline void InitMetafileFuzzing(int *argc, char ***argv)
{
    // Text in a drawing needs fonts, which come with a GUI application object.
    static QGuiApplication app(*argc, *argv);
}

inline void FuzzMetafile(TMetafileDrawing (*decode)(const QByteArray &), const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TMetafileDrawing drawing = decode(bytes);
        FUZZ_CHECK(drawing.Width > 0 && drawing.Height > 0);
        FUZZ_CHECK(qint64(drawing.Width) * drawing.Height <= kMaxPicturePixels);
        FUZZ_CHECK(!drawing.Svg.isEmpty());
        if (qint64(drawing.Width) * drawing.Height <= (1 << 20)) {
            const QImage image = RenderMetafileDrawing(drawing);
            FUZZ_CHECK(image.size() == QSize(drawing.Width, drawing.Height));
        }
    } catch (const EInvalidGraphic &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
}
