#pragma once

#include <cstddef>

// The module that decodes and draws metafiles, vornelle-metafile.so (MetafileDrawEntry.cpp,
// on MetafileDraw): libwmf, libemf2svg and Qt Svg live there, so that the player's own process
// never maps them. Only the child that decodes a metafile loads it (Metafile.cpp); what the
// two sides say to each other is declared here once.

// The module's file name, in the support folder of a packed disc or beside the player.
inline constexpr char kMetafileModule[] = "vornelle-metafile.so";
// The name of its entry, VornelleDrawMetafile.
inline constexpr char kDrawMetafileEntry[] = "VornelleDrawMetafile";

extern "C" {

enum VornelleMetafileKind {
    VornelleWmf = 0, // a Windows metafile, placeable or not
    VornelleEmf = 1, // an enhanced metafile
};

// Turns text of a WMF in its font's character set into UTF-8 with XML's special characters
// written as references. The player lends its own (converters opened before the child was
// made); the answer is malloc()ed, NUL-terminated, and the module frees it. NULL: no memory.
typedef char *(*VornelleTextToXml)(unsigned charset, const char *text);

// Decodes a metafile and draws it at its natural size (96 pixels per inch). Returns 1 with
// *answer holding the picture: its width and height as 32-bit little-endian numbers, then its
// rows of 32-bit pixels (QImage::Format_RGB32) without padding. Returns 0 with *answer holding
// the reason as text, or NULL when even that could not be made. *answer is malloc()ed; the
// caller frees it.
typedef int (*VornelleDrawMetafileFunction)(int kind, const char *data, size_t size, VornelleTextToXml textToXml,
                                            char **answer, size_t *answerSize);
int VornelleDrawMetafile(int kind, const char *data, size_t size, VornelleTextToXml textToXml, char **answer,
                         size_t *answerSize);
}
