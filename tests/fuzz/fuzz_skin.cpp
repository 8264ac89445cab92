// The skin file: window and box lines, button lines, the font line.

#include "FuzzCheck.h"

#include "content/ContentFile.h"
#include "content/SkinFile.h"
#include "core/SysUtils.h"

#include <cstdint>

namespace {

// Receives the font and colour settings ParseSkin passes on, counts every call and checks the font
// names and style codes it is given.
class Sink final : public TSkinFontSink
{
public:
    int calls = 0;
    void SetFontName(TSkinControl, const QByteArray &name) override {
        FUZZ_CHECK(!name.contains('\x04'));
        ++calls;
    }
    void SetFontSize(TSkinControl, int32_t) override { ++calls; }
    void SetFontColor(TSkinControl, int32_t) override { ++calls; }
    void SetFontStyleCode(TSkinControl, int32_t code) override
    {
        // The code is applied to an empty style, so only the code's own bits show: at most the low
        // four, and none unless the code is positive.
        const TFontStyles style = ApplyStyleCode(0, code);
        FUZZ_CHECK((style & ~0xF) == 0);
        FUZZ_CHECK(code > 0 || style == 0);
        ++calls;
    }
    void SetColor(TSkinControl, int32_t) override { ++calls; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TContentFile file = TContentFile::FromBytes(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TSkinContent content;
    Sink sink;
    bool failed = false;
    try {
        ParseSkin(file, QStringLiteral("/disc/Dane/"), content, sink);
    } catch (const EConvertError &) {
        failed = true;
    }
    // A parse that ends without a conversion error calls the sink either not at all or exactly
    // fourteen times.
    FUZZ_CHECK(failed || sink.calls == 0 || sink.calls == 14);
    for (size_t n = 0; n < content.ButtonRecs.size(); ++n) {
        const TBatonRec &b = content.ButtonRecs[n];
        if (failed && n + 1 == content.ButtonRecs.size())
            break; // the failing button keeps only the fields before the failure
        // Each complete button's first picture is named from the folder given above and its index,
        // e.g. button 3 gives "/disc/Dane/Skin/3_A.bmp".
        FUZZ_CHECK(b.FileA == QStringLiteral("/disc/Dane/Skin/%1_A.bmp").arg(n));
        FUZZ_CHECK(!b.Name.contains('\x04') && !b.Target.contains('\x04'));
    }
    return 0;
}
