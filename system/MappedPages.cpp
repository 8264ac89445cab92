/*
 * Lists the parts of files this process holds in memory or in swap. fileMappings parses
 * /proc/self/maps into the mappings that are backed by a path. MappedFilePages reads each
 * mapping's entries from /proc/self/pagemap and records every present or swapped page under its
 * path and its offset in the file. It then merges the pages that touch or overlap into runs and
 * writes one line per run. The result is empty when the page size or pagemap cannot be read.
 */
#include "system/MappedPages.h"

#include <QFile>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// In the kernel's pagemap format, bit 63 of an entry marks a page present in RAM and bit 62 marks
// a swapped page.
constexpr uint64_t kPresent = 1ULL << 63;
constexpr uint64_t kSwapped = 1ULL << 62;

struct TMapping
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t offset = 0;
    std::string path;
};

// File mappings from /proc/self/maps: "start-end perms offset dev inode path".
std::vector<TMapping> fileMappings()
{
    std::vector<TMapping> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Lines whose sixth field is missing or does not start with '/' are skipped; anonymous
        // memory and entries such as the stack are left out this way.
        if (fields.size() < 6 || !fields[5].startsWith('/'))
            continue;
        const qsizetype dash = fields[0].indexOf('-');
        bool okStart = false, okEnd = false, okOffset = false;
        TMapping m;
        m.start = uintptr_t(fields[0].left(dash).toULongLong(&okStart, 16));
        m.end = uintptr_t(fields[0].mid(dash + 1).toULongLong(&okEnd, 16));
        m.offset = fields[2].toULongLong(&okOffset, 16);
        // The path is the rest of the line (it may hold spaces); " (deleted)" files are gone.
        const qsizetype at = line.indexOf('/');
        // The path is taken from the line's first '/', since the fields before it (hex addresses,
        // permissions, device with ':', inode) hold no slash.
        m.path = line.mid(at).toStdString();
        if (okStart && okEnd && okOffset && m.end > m.start && !line.endsWith(" (deleted)"))
            mappings.push_back(std::move(m));
    }
    return mappings;
}

} // namespace

QByteArray MappedFilePages()
{
    const long page = sysconf(_SC_PAGESIZE);
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (page <= 0 || pagemap < 0)
        return {};
    // path -> file offset -> bytes, merged where runs meet.
    std::map<std::string, std::map<uint64_t, uint64_t>> runs;
    for (const TMapping &m : fileMappings()) {
        // pagemap holds one 8-byte entry per virtual page, at index address/page; e.g. start
        // 0x400000 with 4096-byte pages is index 1024, byte offset 8192.
        const size_t pages = (m.end - m.start) / size_t(page);
        std::vector<uint64_t> entries(pages);
        const off_t at = off_t(m.start / size_t(page) * sizeof(uint64_t));
        // A short or failed read drops this one mapping and goes on with the next.
        if (pread(pagemap, entries.data(), pages * sizeof(uint64_t), at) != ssize_t(pages * sizeof(uint64_t)))
            continue;
        // Several mappings of the same path add into one map, so their pages are merged together
        // below.
        std::map<uint64_t, uint64_t> &file = runs[m.path];
        for (size_t i = 0; i < pages; ++i) {
            if (!(entries[i] & (kPresent | kSwapped)))
                continue;
            // The page's offset in the file: the mapping's file offset plus i pages.
            const uint64_t offset = m.offset + i * uint64_t(page);
            file[offset] = uint64_t(page);
        }
    }
    close(pagemap);
    QByteArray out;
    for (const auto &file : runs) {
        const QByteArray path = QByteArray::fromStdString(file.first);
        const std::map<uint64_t, uint64_t> &pages = file.second;
        uint64_t from = 0, to = 0;
        bool open = false;
        // Writes only when a run is open, so a path with no present pages writes no line.
        const auto flush = [&] {
            if (open)
                out += QByteArray::number(qulonglong(from)) + ' ' + QByteArray::number(qulonglong(to - from)) + ' '
                       + path + '\n';
        };
        for (const auto &[offset, bytes] : pages) {
            // Offsets come sorted; e.g. pages at 0 and 4096 of 4096 bytes each: the first opens
            // 0..4096, the second has 4096 <= to, so to grows to 8192, giving "0 8192 path". A
            // page at 16384 would flush that run and open a new one.
            if (open && offset <= to) {
                to = std::max(to, offset + bytes);
                continue;
            }
            flush();
            from = offset;
            to = offset + bytes;
            open = true;
        }
        flush();
    }
    return out;
}
