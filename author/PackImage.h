#pragma once

#include <QByteArray>
#include <QStringList>

class TPackContext;

// The ISO 9660 image of the packed disc (xorriso), with Rock Ridge and Joliet, the start-up's
// files first, the runtime compressed when asked.
class TImagePacker final
{
public:
    // startupFiles: what a start reads, from the disc's root, in its order (TStartupPacker).
    TImagePacker(TPackContext &pack, const QStringList &startupFiles);

    bool Make();

private:
    // Gives what the packer wrote one time, and the image maker the same (SOURCE_DATE_EPOCH).
    bool fixTimes();
    bool makeIso();
    // xorriso's weight list: the start-up's files first.
    QByteArray sortWeights() const;

    TPackContext &m_c;
    QStringList m_startupFiles;
};
