#pragma once

#include "core/Workers.h"
#include "pictures/Picture.h"

#include <QImage>
#include <QString>

#include <map>
#include <optional>

// Picture files decoded ahead on the workers: a loading given this takes the decoded picture of
// a path queued here (or raises the decoding's error) instead of decoding the file itself.
// Lives on the user-interface thread; what is not taken is dropped with it.
class TPicturesAhead final : public TPictureSource
{
public:
    explicit TPicturesAhead(TWorkers &workers);
    ~TPicturesAhead() override;
    TPicturesAhead(const TPicturesAhead &) = delete;
    TPicturesAhead &operator=(const TPicturesAhead &) = delete;

    // Queues the decoding of a picture file (by content path, as it will be loaded). Only the
    // kinds whose decoders need no window system are decoded ahead; others are left alone.
    void Queue(const QString &contentPath);

    std::optional<TDecodedPicture> Take(const QString &contentPath) override;

private:
    TWorkers &m_workers;
    std::multimap<QString, TJob<TDecodedPicture>> m_jobs;
};
