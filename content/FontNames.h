#pragma once

#include <QString>
#include <QStringList>

// The installed family that keeps the metrics of a Windows font name a skin may use; other
// names are kept as they are.
QString FontFamilyFor(const QString &windowsName);

// Every family FontFamilyFor maps to: the fonts a packed disc brings along.
QStringList MappedFontFamilies();
