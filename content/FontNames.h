#pragma once

#include <QString>
#include <QStringList>

// The installed family that keeps the metrics of a Windows font name a skin may use; other
// names are kept as they are.
QString FontFamilyFor(const QString &windowsName);

// Every family FontFamilyFor maps to: the fonts a packed disc brings along.
QStringList MappedFontFamilies();

// Whether a font file holds the family, by Debian's naming: the family without spaces, then a
// style after '-' ("LiberationSans-Bold.ttf", "DejaVuSans.ttf").
bool FontFileOfFamily(const QString &fileName, const QString &family);

// Of the font files given, those a text of the family in that style is drawn with: the face
// of the style ("Bold", "Italic" or "Oblique", both, or the regular one: no style or
// "Regular"), else every face of the family, so that no style Qt could pick is missing.
QStringList FontFilesFor(const QStringList &fileNames, const QString &family, bool bold, bool italic);
