// WMF files: decoded and drawn as the player does (FuzzMetafile.h).

#include "FuzzMetafile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    InitMetafileFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // With the player's text converters, which it lends the module.
    FuzzMetafile([](const QByteArray &bytes) { return WmfToSvg(bytes, MetafileTextToXml); }, data, size);
    return 0;
}
