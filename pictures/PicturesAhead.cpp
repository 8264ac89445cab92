#include "pictures/PicturesAhead.h"

#include "pictures/Picture.h"

namespace {

// The pictures decoded ahead for the thread that loads them.
thread_local TPicturesAhead *t_pictures = nullptr;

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
    , m_outer(t_pictures)
{
    t_pictures = this;
}

TPicturesAhead::~TPicturesAhead()
{
    t_pictures = m_outer;
    m_jobs.clear();
}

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

std::optional<QImage> TPicturesAhead::Take(const QString &contentPath, bool *isBitmap)
{
    TPicturesAhead *const self = t_pictures;
    if (!self)
        return std::nullopt;
    const auto found = self->m_jobs.find(contentPath);
    if (found == self->m_jobs.end())
        return std::nullopt;
    TJob<TDecodedPicture> job = std::move(found->second);
    self->m_jobs.erase(found);
    TDecodedPicture decoded = job.Take();
    if (isBitmap)
        *isBitmap = decoded.isBitmap;
    return std::move(decoded.image);
}
