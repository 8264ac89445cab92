#pragma once

#include "DiscFixture.h"
#include "author/Sources.h"

#include <QFile>
#include <QTest>

// Reads a file whole (empty when it cannot be read).
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a source of the fixtures into a content file of a disc; fails the test on a problem.
inline void buildInto(const DiscFixture &disc, const QString &source, TContentKind kind, const QString &content)
{
    TProblems problems;
    QByteArray binary;
    QVERIFY2(BuildContent(kind, readAll(source), source, binary, problems), problems.Text().constData());
    disc.Write(content, binary);
}
