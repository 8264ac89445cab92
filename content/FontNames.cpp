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
        if (!families.contains(family))
            families << family;
    }
    return families;
}
