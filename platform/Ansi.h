#pragma once

#include <QByteArray>
#include <QString>

// Content bytes are Windows-1250; they become Unicode only where they are shown or used as
// file names.
QString FromAnsi(const QByteArray &bytes);
QByteArray ToAnsi(const QString &text);
