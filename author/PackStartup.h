#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcessEnvironment;
class TPackContext;

// How the packed disc starts: the launcher as DISC/vornelle, and the start-up order, what a
// start reads before its first frame (.vornelle/startup), noted by starting the packed player
// once.
class TStartupPacker final
{
public:
    explicit TStartupPacker(TPackContext &pack);

    // The launcher's bytes, read before the disc's own vornelle was replaced.
    bool AddLauncher(const QByteArray &launcher);
    bool AddOrder();
    // What a start reads, from the disc's root, in the order read; empty without an order.
    const QStringList &Files() const { return m_files; }

private:
    // Starts the packed player once, noting its mapped pages in tracePath; false, said in the
    // report, when it does not reach its first frame.
    bool startOnce(const QProcessEnvironment &host, const QString &tracePath);

    TPackContext &m_c;
    QStringList m_files;
};
