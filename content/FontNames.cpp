/*
 * Maps font names a skin may use to installed families with matching metrics, and picks, from a
 * list of font file names, those that hold a family in a wanted style. Name lookups go through one
 * fixed table. File matching relies on file names alone: the family with its spaces removed comes
 * before the first '-' or '.', and the style follows the dash.
 */
#include "content/FontNames.h"

namespace {

// Liberation fonts share the metrics of the first three; the bitmap dialog fonts and the wide
// sans faces map to DejaVu Sans, the closest in width that Debian ships.
const struct
{
    const char *windows;
    const char *local;
} kFontTable[] = {
    {"arial", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"ms shell dlg 2", "Liberation Sans"},
    {"tahoma", "DejaVu Sans Condensed"},
    {"verdana", "DejaVu Sans"},
    {"arial black", "DejaVu Sans"},
    {"arial narrow", "Liberation Sans Narrow"},
    {"ms serif", "Liberation Serif"},
};

} // namespace

QString FontFamilyFor(const QString &name)
{
    // Matching ignores case and surrounding blanks, but an unknown name is returned untrimmed,
    // exactly as given.
    const QString key = name.trimmed().toLower();
    for (const auto &row : kFontTable) {
        if (key == QLatin1String(row.windows))
            return QString::fromLatin1(row.local);
    }
    return name;
}

QStringList MappedFontFamilies()
{
    QStringList families;
    for (const auto &row : kFontTable) {
        const QString family = QString::fromLatin1(row.local);
        // Several names share a family, so duplicates are dropped, keeping the order in which
        // families are first seen.
        if (!families.contains(family))
            families << family;
    }
    return families;
}

namespace {

// The style part of a font file's name: "Bold", "BoldOblique", "" (the regular face), ...
QString styleOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = fileName.left(dot < 0 ? fileName.size() : dot);
    const qsizetype dash = stem.indexOf(QLatin1Char('-'));
    // "FooSans-BoldItalic.ttf" gives "BoldItalic"; a name without '-' gives empty, which stands
    // for the regular face.
    return dash < 0 ? QString() : stem.mid(dash + 1);
}

} // namespace

bool FontFileOfFamily(const QString &fileName, const QString &family)
{
    qsizetype end = 0;
    while (end < fileName.size() && fileName[end] != QLatin1Char('-') && fileName[end] != QLatin1Char('.'))
        ++end;
    // The comparison is case-sensitive and whole: "FooSansNarrow-Bold.ttf" is not of family "Foo
    // Sans".
    return QStringView(fileName).left(end) == QString(family).remove(QLatin1Char(' '));
}

QStringList FontFilesFor(const QStringList &fileNames, const QString &family, bool bold, bool italic)
{
    QStringList faces;
    for (const QString &name : fileNames) {
        if (FontFileOfFamily(name, family))
            faces << name;
    }
    QStringList wanted;
    if (bold && italic)
        wanted = {QStringLiteral("BoldItalic"), QStringLiteral("BoldOblique")};
    else if (bold)
        wanted = {QStringLiteral("Bold")};
    else if (italic)
        wanted = {QStringLiteral("Italic"), QStringLiteral("Oblique")};
    else
        wanted = {QString(), QStringLiteral("Regular")};
    // The first file, in the caller's order, whose style is wanted wins; when none is, every face
    // of the family is returned, which may be none.
    for (const QString &name : std::as_const(faces)) {
        if (wanted.contains(styleOf(name)))
            return {name};
    }
    return faces;
}
