#include "pictures/PicturesAhead.h"

namespace {

// The kinds decoded from bytes alone; the others draw with fonts and are left to the loading
// thread.
bool DecodedByBytes(const QString &contentPath)
{
    const qsizetype dot = contentPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = contentPath.mid(dot + 1).toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("bmp");
}

} // namespace

TPicturesAhead::TPicturesAhead(TWorkers &workers)
    : m_workers(workers)
{
}

// What no loading took is dropped with the jobs (waited for where a worker has begun it).
TPicturesAhead::~TPicturesAhead() = default;

void TPicturesAhead::Queue(const QString &contentPath)
{
    if (!DecodedByBytes(contentPath))
        return;
    m_jobs.emplace(contentPath, TJob<TDecodedPicture>(m_workers, [contentPath] {
                       TDecodedPicture decoded;
                       decoded.image = DecodePictureFile(contentPath, &decoded.isBitmap);
                       return decoded;
                   }));
}

std::optional<TDecodedPicture> TPicturesAhead::Take(const QString &contentPath)
{
    const auto found = m_jobs.find(contentPath);
    if (found == m_jobs.end())
        return std::nullopt;
    TJob<TDecodedPicture> job = std::move(found->second);
    m_jobs.erase(found);
    return job.Take();
}
