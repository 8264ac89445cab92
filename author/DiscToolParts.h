#pragma once

#include "author/DiscTool.h"
#include "author/Sources.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The tool's parts: the command line and the help (DiscTool.cpp, DiscToolHelp.cpp), the
// commands (DiscToolCommands.cpp). Internal to the tool.

// Wrong usage, thrown from anywhere in a command; the tool says it and exits with 2.
struct TUsage
{
    QString message;
};

// The help text of --help.
extern const char kDiscToolHelp[];

class TDiscTool final
{
public:
    explicit TDiscTool(TToolOutput &output)
        : m_o(output)
    {
    }

    int Run(QStringList args);

private:
    int check(QStringList args);
    int dump(QStringList args);
    int build(QStringList args);
    int preview(QStringList args);
    int pack(QStringList args);
    int makeNew(QStringList args);
    int usage(const QString &message)
    {
        m_o.err += "vornelle-disc: " + message.toUtf8() + "\nTry 'vornelle-disc --help'.\n";
        return 2;
    }
    void fail(const QString &file, const QString &message)
    {
        m_o.err += (file.isEmpty() ? QStringLiteral("vornelle-disc") : file).toUtf8() + ": error: " + message.toUtf8() + '\n';
    }
    // Takes the options (each in flags or withValue) out of args, and gives those given; "--"
    // ends them. Throws TUsage.
    QStringList options(QStringList &args, const QStringList &flags, const QStringList &withValue,
                        QMap<QString, QString> &values);

    TToolOutput &m_o;
};
