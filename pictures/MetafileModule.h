#pragma once

#include <cstddef>

// The module that decodes and draws metafiles, vornelle-metafile.so (MetafileDrawEntry.cpp,
// on MetafileDraw): libwmf, libemf2svg and Qt Svg live there, so that a start of the player
// maps none of them. The player loads it with its first metafile (Metafile.cpp), decodes in
// a child that finds it mapped, and draws the decoded drawing itself; what the two sides say
// to each other is declared here once.

// The module's file name, in the support folder of a packed disc or beside the player.
inline constexpr char kMetafileModule[] = "vornelle-metafile.so";
// The names of its entries, VornelleMetafileToSvg and VornelleDrawSvg.
inline constexpr char kMetafileToSvgEntry[] = "VornelleMetafileToSvg";
inline constexpr char kDrawSvgEntry[] = "VornelleDrawSvg";

extern "C" {

enum VornelleMetafileKind {
    VornelleWmf = 0, // a Windows metafile, placeable or not
    VornelleEmf = 1, // an enhanced metafile
};

// Turns text of a WMF in its font's character set into UTF-8 with XML's special characters
// written as references. The player lends its own (converters opened before the child was
// made); the answer is malloc()ed, NUL-terminated, and the module frees it. NULL: no memory.
typedef char *(*VornelleTextToXml)(unsigned charset, const char *text);

// Decodes a metafile into a vector drawing. Returns 1 with *answer holding its natural size
// in pixels (96 per inch: width and height as 32-bit little-endian numbers) and then the
// drawing (SVG). Returns 0 with *answer holding the reason as text, or NULL when even that
// could not be made. *answer is malloc()ed; the caller frees it. Runs in the child.
typedef int (*VornelleMetafileToSvgFunction)(int kind, const char *data, size_t size, VornelleTextToXml textToXml,
                                             char **answer, size_t *answerSize);
int VornelleMetafileToSvg(int kind, const char *data, size_t size, VornelleTextToXml textToXml, char **answer,
                          size_t *answerSize);

// Draws such a drawing at that size. Returns 1 with *answer holding the picture: its width
// and height as above, then its rows of 32-bit pixels (QImage::Format_RGB32) without padding;
// 0 with the reason, as above. Runs in the player, where Qt's threads are.
typedef int (*VornelleDrawSvgFunction)(const char *svg, size_t size, int width, int height, char **answer,
                                       size_t *answerSize);
int VornelleDrawSvg(const char *svg, size_t size, int width, int height, char **answer, size_t *answerSize);
}
