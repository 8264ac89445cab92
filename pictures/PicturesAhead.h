#pragma once

#include "core/Workers.h"

#include <QImage>
#include <QString>

#include <map>
#include <optional>

// A picture file decoded ahead, as LoadPictureFile gives it.
struct TDecodedPicture
{
    QImage image;
    bool isBitmap = false;
};

// Picture files decoded ahead on the workers. While it lives, LoadPictureFile of a path queued
// here takes the decoded picture (or raises the decoding's error) instead of decoding the file
// itself. Lives on the user-interface thread, one at a time; what is not taken is dropped with it.
class TPicturesAhead final
{
public:
    explicit TPicturesAhead(TWorkers &workers);
    ~TPicturesAhead();
    TPicturesAhead(const TPicturesAhead &) = delete;
    TPicturesAhead &operator=(const TPicturesAhead &) = delete;

    // Queues the decoding of a picture file (by content path, as it will be loaded). Only the
    // kinds whose decoders need no window system are decoded ahead; others are left alone.
    void Queue(const QString &contentPath);

    // The decoded picture of a queued path, taken once; nothing when the path is not queued
    // (or no pictures are decoded ahead). Raises what decoding raised.
    static std::optional<QImage> Take(const QString &contentPath, bool *isBitmap);

private:
    TWorkers &m_workers;
    std::multimap<QString, TJob<TDecodedPicture>> m_jobs;
    TPicturesAhead *m_outer = nullptr;
};
