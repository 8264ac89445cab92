#pragma once

#include "content/SkinFile.h"

// A font sink that keeps nothing: for reading a skin only to see what is wrong with it.
struct TNoFonts final : TSkinFontSink
{
    void SetFontName(TSkinControl, const QByteArray &) override {}
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};
