#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TTloRec
{
    int32_t Corner = 0;
    QString TloFile;
    QString AlphaFile;
    int32_t Height = 0;
    int32_t Width = 0;
};

struct TBox
{
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Height = 0;
    int32_t Width = 0;
};

struct TBatonRec
{
    QByteArray Name;
    bool Transparent = false;
    uint8_t Action = 0;
    QString FileA;
    QString FileB;
    QString FileC;
    bool HasOver = false;
    bool HasClick = false;
    QByteArray Target;
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Height = 0;
    int32_t Width = 0;
};
using TEBatonArray = std::vector<TBatonRec>;

// Font styles as a set of bits.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Adds the styles a skin's style code names: 1000 strike-out, 100 underline, 10 italic,
// 1 bold, each tested once; 0 clears the set.
TFontStyles ApplyStyleCode(TFontStyles current, int32_t code);

// The three skinned text controls, in the order of the font line.
enum class TSkinControl { Nazwa, Menu, Opis };

// Receives each font setting the moment it is read, so a failing field leaves exactly the
// settings before it applied.
class TSkinFontSink
{
public:
    virtual ~TSkinFontSink() = default;
    virtual void SetFontName(TSkinControl control, const QByteArray &name) = 0;
    virtual void SetFontSize(TSkinControl control, int32_t points) = 0;
    virtual void SetFontColor(TSkinControl control, int32_t color) = 0;
    virtual void SetFontStyleCode(TSkinControl control, int32_t code) = 0;
    virtual void SetColor(TSkinControl control, int32_t color) = 0;
};

// A font sink that keeps nothing: for reading a skin only for its paths, or to see what is
// wrong with it.
struct TNoFonts final : TSkinFontSink
{
    void SetFontName(TSkinControl, const QByteArray &) override {}
    void SetFontSize(TSkinControl, int32_t) override {}
    void SetFontColor(TSkinControl, int32_t) override {}
    void SetFontStyleCode(TSkinControl, int32_t) override {}
    void SetColor(TSkinControl, int32_t) override {}
};

struct TSkinContent
{
    TTloRec Tlo;
    TBox MenuBox;
    TBox OpisBox;
    TBox NazwaBox;
    TEBatonArray ButtonRecs;
};

enum class TSkinResult { Loaded, Missing };

// Reads the skin file at path into content (filled as it is read) and hands the font line to
// the sink. Picture paths are dataDir + "Skin/...". Throws the reader's errors, leaving what
// was read before them.
TSkinResult ReadSkinFile(const QString &path, const QString &dataDir, TSkinContent &content,
                         TSkinFontSink &fonts);

class TContentFile;
class TContentObserver;
// The same from an open content file, from its first line on. With an observer, errors are
// reported to it and reading goes on (see TContentObserver).
void ParseSkin(TContentFile &file, const QString &dataDir, TSkinContent &content, TSkinFontSink &fonts,
               TContentObserver *observer = nullptr);
