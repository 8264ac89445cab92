/*
 * Collects the tool's findings in the order they are reported and writes them out either as
 * compiler-style text lines or as one indented JSON document. Error and Warning add to the list,
 * and Append adds another collection's findings after these. Errors counts the problems whose kind
 * is error, and Warnings is worked out from that count.
 */
#include "author/Problems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

void TProblems::Error(const QString &file, int line, const QString &text, int column)
{
    m_all.push_back({TProblem::Severity::Error, file, line, column, text});
}

void TProblems::Warning(const QString &file, int line, const QString &text, int column)
{
    m_all.push_back({TProblem::Severity::Warning, file, line, column, text});
}

int TProblems::Errors() const
{
    return int(std::count_if(m_all.begin(), m_all.end(),
                             [](const TProblem &p) { return p.Kind == TProblem::Severity::Error; }));
}

int TProblems::Warnings() const
{
    // Every problem that is not an error is a warning, since Severity has only these two values.
    return int(m_all.size()) - Errors();
}

void TProblems::Append(const TProblems &other)
{
    m_all.insert(m_all.end(), other.m_all.begin(), other.m_all.end());
}

QByteArray TProblems::Text() const
{
    QByteArray out;
    for (const TProblem &p : m_all) {
        // A problem of the whole disc, with an empty file, is placed at the tool's name instead.
        QString where = p.File.isEmpty() ? QStringLiteral("vornelle-disc") : p.File;
        if (p.Line > 0)
            where += QLatin1Char(':') + QString::number(p.Line);
        if (p.Line > 0 && p.Column > 0)
            where += QLatin1Char(':') + QString::number(p.Column);
        const char *kind = p.Kind == TProblem::Severity::Error ? "error" : "warning";
        out += where.toUtf8() + ": " + kind + ": " + p.Text.toUtf8() + '\n';
    }
    return out;
}

QByteArray TProblems::Json(const QString &subject, const QJsonObject &extra) const
{
    QJsonArray list;
    for (const TProblem &p : m_all) {
        QJsonObject o;
        o[QStringLiteral("severity")] = p.Kind == TProblem::Severity::Error ? QStringLiteral("error")
                                                                           : QStringLiteral("warning");
        o[QStringLiteral("file")] = p.File;
        if (p.Line > 0)
            o[QStringLiteral("line")] = p.Line;
        // Unlike Text, the JSON keeps a column even when the problem has no line.
        if (p.Column > 0)
            o[QStringLiteral("column")] = p.Column;
        o[QStringLiteral("message")] = p.Text;
        list.append(o);
    }
    // The fields of extra are copied first, so extra's own "disc", "errors", "warnings" or
    // "problems" would be overwritten.
    QJsonObject doc = extra;
    doc[QStringLiteral("disc")] = subject;
    doc[QStringLiteral("errors")] = Errors();
    doc[QStringLiteral("warnings")] = Warnings();
    doc[QStringLiteral("problems")] = list;
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}
