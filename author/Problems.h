#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

// What the tool finds wrong, where, and how bad: an error breaks the disc or what the player
// shows; a warning works, but is probably not what the author meant.
struct TProblem
{
    enum class Severity { Error, Warning };
    Severity Kind = Severity::Error;
    QString File;   // as the author named it, or empty for the disc as a whole
    int Line = 0;   // from 1; 0 when the problem has no line
    int Column = 0; // from 1; 0 when it has none
    QString Text;
};

class TProblems final
{
public:
    void Error(const QString &file, int line, const QString &text, int column = 0);
    void Warning(const QString &file, int line, const QString &text, int column = 0);

    const std::vector<TProblem> &All() const { return m_all; }
    int Errors() const;
    int Warnings() const;
    void Append(const TProblems &other);

    // Each problem as a compiler writes it: "file:line:column: error: text", one a line.
    QByteArray Text() const;
    // All of them as one JSON document, with the fields of extra beside them.
    QByteArray Json(const QString &subject, const QJsonObject &extra = {}) const;

private:
    std::vector<TProblem> m_all;
};
