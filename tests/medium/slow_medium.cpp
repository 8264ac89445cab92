// slow-medium: serves a disc's ISO 9660 image as a real (FUSE) file system, read through a
// model of a slow drive, so that a start from a CD or a stick, and a damaged or stalling
// medium, can be measured and tested on a machine whose kernel cannot mount the image itself.
//
//   slow-medium [options] IMAGE.iso MOUNTPOINT
//     --profile cd24|dvd16|usb2|none   the drive (default cd24); see kProfiles
//     --log FILE          one line per read the drive serves: offset, bytes, whether it had
//                         to seek, the modelled milliseconds, when it was served (ms since
//                         the mount), the file
//     --eio PATH[@FROM-TO]        reads of PATH (of its bytes FROM..TO-1) fail with EIO
//     --stall SECONDS:PATH[@FROM-TO]  such reads first wait SECONDS ("inf": until unmounted)
//     -f                  stays in the foreground (else it becomes a daemon once mounted)
//
// The image's layout is xorriso's (each file's extents, from -exec report_lba; modes, links
// and sizes from Rock Ridge, -exec lsdl): every file lies where the image places it, so
// the order in which a start reads them shows in the seeks. Reads reach the model as the
// kernel sends them, with the read-ahead of such a device (128 KiB); one at a time, as a
// drive serves them. Unmount with fusermount3 -u MOUNTPOINT.
//
// The file system keeps no state per open file or folder (a folder is listed from the
// layout at each offset), so that it frees all it holds however it ends: unmounted, killed
// by a signal while a process still has a folder or a file of it open, or with a read
// stalled.
//
// Files the image stores compressed (zisofs, Rock Ridge's ZF entry) are given out
// uncompressed, as the kernel's ISO 9660 driver does: a read costs the drive the compressed
// blocks that hold its bytes, in one request; a block a read covers in part is kept, as the
// driver fills the page cache with every page of a block it inflates.

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {

// The drives. Access time: the average a drive's maker gives for a random read (seek and
// rotation); rate: the sustained transfer of the speed rating, 1x CD = 150 KiB/s, 1x DVD =
// 1,385,000 B/s (ECMA-130, ECMA-267), a USB 2 stick's typical sustained read (the bus's
// 480 Mbit/s less its overhead, as measured on common sticks).
struct TProfile
{
    const char *name;
    double accessMs;
    double bytesPerSecond;
};
const TProfile kProfiles[] = {
    {"cd24", 100.0, 24 * 153600.0},    // 24x CD: 3.6 MB/s, 100 ms
    {"dvd16", 100.0, 16 * 1385000.0},  // 16x DVD: 22 MB/s, 100 ms
    {"usb2", 1.0, 30e6},               // USB 2 stick: 30 MB/s, 1 ms
    {"none", 0.0, 0.0},                // the image as fast as the host reads it
};
constexpr std::size_t kReadAhead = 128 * 1024;
constexpr off_t kSector = 2048; // an ISO 9660 block, a CD's sector

struct TExtent
{
    off_t fileOffset;
    off_t imageOffset;
    off_t bytes;
    off_t stored; // the bytes the extent takes in the image (whole blocks)
};

// A compressed file's block table, read from the image on first use, and the blocks inflated
// since.
struct TCompressed
{
    bool loaded = false;
    int blockLog = 15;
    std::vector<std::uint32_t> pointers; // block i: stored bytes pointers[i]..pointers[i + 1]
    std::map<std::uint32_t, std::string> blocks;
};

struct TNode
{
    fuse_ino_t ino = 0;
    std::string path;
    mode_t mode = 0;
    off_t size = 0;
    time_t mtime = 0;
    std::string link;
    std::vector<TExtent> extents;
    TNode *parent = nullptr; // the root's is itself
    std::vector<std::pair<std::string, TNode *>> children; // by name
    bool compressed = false;
};

struct TFault
{
    std::string path;
    off_t from = 0;
    off_t to = -1; // -1: to the end
    double stallSeconds = 0; // 0: EIO; < 0: for ever
};

using Clock = std::chrono::steady_clock;

struct TMedium
{
    std::string image;
    int fd = -1;
    TProfile profile = kProfiles[0];
    std::map<std::string, TNode> nodes;
    std::vector<TNode *> inodes; // inode i + 1 is inodes[i]; the root's is 1
    std::vector<TFault> faults;
    FILE *log = nullptr;
    Clock::time_point mounted; // the log's times count from here

    std::mutex compressedLock; // the block tables and inflated blocks
    std::map<std::string, TCompressed> compressed;
    std::size_t inflatedBytes = 0;

    std::mutex drive; // one read at a time
    off_t head = -1;  // where the last read ended; -1: nowhere yet (the first read is an access)
    double late = 0;  // seconds the last wait ended after its deadline
    long long requests = 0, bytes = 0, seeks = 0;
    double modelledMs = 0;

    std::mutex stopLock;
    std::condition_variable stopped;
    bool stopping = false;
    fuse_session *session = nullptr;
};
TMedium g;

// ---- the image's layout, from xorriso ----

// A quoted path as xorriso prints it: '...' with ' written as '"'"'.
bool unquote(const std::string &line, std::size_t at, std::string &path)
{
    path.clear();
    while (at < line.size() && line[at] == '\'') {
        const std::size_t end = line.find('\'', at + 1);
        if (end == std::string::npos)
            return false;
        path += line.substr(at + 1, end - at - 1);
        at = end + 1;
        if (line.compare(at, 3, "\"'\"") == 0) {
            path += '\'';
            at += 3;
        } else {
            break;
        }
    }
    return !path.empty();
}

bool readLines(const std::string &command, std::vector<std::string> &lines)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return false;
    char *buf = nullptr;
    std::size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, p)) > 0)
        lines.emplace_back(buf, std::size_t(n) - (buf[n - 1] == '\n' ? 1 : 0));
    std::free(buf);
    return pclose(p) == 0;
}

std::string parentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t modeOf(const std::string &perm)
{
    mode_t mode = perm[0] == 'd' ? S_IFDIR : perm[0] == 'l' ? S_IFLNK : S_IFREG;
    const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    for (int i = 0; i < 9 && i + 1 < int(perm.size()); ++i)
        if (perm[std::size_t(i) + 1] != '-')
            mode |= bits[i];
    return mode;
}

std::string shellQuote(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool loadLayout(std::string &error)
{
    const std::string image = shellQuote(g.image);
    std::vector<std::string> lines;
    if (!readLines("xorriso -abort_on FAILURE -indev " + image + " -find / -exec lsdl -- 2>/dev/null", lines)) {
        error = "xorriso cannot list " + g.image;
        return false;
    }
    for (const std::string &line : lines) {
        // -r--r--r--    1 0        0          708920 Dec 14 00:33 '/path'[ -> 'target']
        const std::size_t quote = line.find(" '");
        if (line.size() < 10 || quote == std::string::npos)
            continue;
        TNode node;
        node.mode = modeOf(line.substr(0, 10));
        char month[4] = {};
        int links = 0, day = 0;
        long long size = 0;
        unsigned uid = 0, gid = 0;
        char clock[8] = {};
        if (std::sscanf(line.c_str() + 10, "%d %u %u %lld %3s %d %7s", &links, &uid, &gid, &size, month, &day, clock) == 7)
            node.size = off_t(size);
        node.mtime = time(nullptr);
        std::string path;
        if (!unquote(line, quote + 1, path))
            continue;
        if (S_ISLNK(node.mode)) {
            const std::size_t arrow = line.find(" -> '", quote + 1);
            if (arrow != std::string::npos)
                unquote(line, arrow + 4, node.link);
            node.size = off_t(node.link.size());
        }
        if (S_ISDIR(node.mode))
            node.size = 2048;
        g.nodes[path] = node;
    }
    lines.clear();
    if (!readLines("xorriso -abort_on FAILURE -indev " + image + " -find / -exec report_lba -- 2>/dev/null", lines)) {
        error = "xorriso cannot report the extents of " + g.image;
        return false;
    }
    std::map<std::string, off_t> placed;
    for (const std::string &line : lines) {
        // File data lba:  0 ,     1300 ,      347 ,   708920 , '/path'
        int extent = 0;
        long long lba = 0, blocks = 0, size = 0;
        if (std::sscanf(line.c_str(), "File data lba: %d , %lld , %lld , %lld ,", &extent, &lba, &blocks, &size) != 4)
            continue;
        std::string path;
        const std::size_t quote = line.find('\'');
        if (quote == std::string::npos || !unquote(line, quote, path) || !g.nodes.count(path))
            continue;
        off_t &at = placed[path];
        g.nodes[path].extents.push_back({at, off_t(lba) * 2048, off_t(size), off_t(blocks) * 2048});
        at += off_t(size);
    }
    lines.clear();
    if (!readLines("xorriso -abort_on FAILURE -indev " + image + " -find / -type f -exec show_stream -- 2>/dev/null", lines)) {
        error = "xorriso cannot report the streams of " + g.image;
        return false;
    }
    for (const std::string &line : lines) {
        // '/path' < --zisofs-decode:pz:32k < image:'/path'
        std::string path;
        if (line.empty() || line[0] != '\'' || !unquote(line, 0, path) || !g.nodes.count(path))
            continue;
        TNode &node = g.nodes[path];
        node.compressed = line.find("< --zisofs-decode:") != std::string::npos && node.extents.size() == 1;
    }
    if (!g.nodes.count("/")) {
        error = g.image + " lists no root folder";
        return false;
    }
    TNode &root = g.nodes["/"];
    root.parent = &root;
    g.inodes.push_back(&root);
    for (auto &[path, node] : g.nodes) {
        node.path = path;
        if (path == "/")
            continue;
        node.parent = &g.nodes[parentOf(path)];
        node.parent->children.emplace_back(path.substr(path.rfind('/') + 1), &node);
        g.inodes.push_back(&node);
    }
    for (std::size_t i = 0; i < g.inodes.size(); ++i)
        g.inodes[i]->ino = fuse_ino_t(i + 1);
    return true;
}

// ---- the drive ----

// Waits, in slices, so that a wait (a stall for ever among them) ends when the file system is
// told to end (unmounted, or the emulator killed); false then. `late`: how long after the
// deadline the wait ended (the system's wake-up, not the drive's doing).
bool waitUnlessStopping(double seconds, double *late = nullptr)
{
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds < 0 ? 1e7 : seconds));
    std::unique_lock lock(g.stopLock);
    for (;;) {
        if (g.stopping || (g.session && fuse_session_exited(g.session)))
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            if (late)
                *late = std::chrono::duration<double>(now - until).count();
            return true;
        }
        g.stopped.wait_for(lock, std::min<Clock::duration>(until - now, std::chrono::milliseconds(50)));
    }
}

// The most of a late wake-up taken off the next wait.
constexpr double kLateCarried = 0.002;

// Reads `size` bytes at `imageOffset` through the drive model.
int driveRead(const std::string &path, char *to, std::size_t size, off_t imageOffset)
{
    const std::lock_guard lock(g.drive);
    // The drive reads whole sectors: a read that begins in the sector where the last one
    // ended, or in the next, continues it. A short way ahead is read through (the sectors pass
    // under the head) for as long as that takes less than an access; anything else is an
    // access.
    const off_t headSector = (g.head + kSector - 1) / kSector;
    const off_t startSector = imageOffset / kSector;
    const off_t skipped = (startSector - headSector) * kSector;
    const double skipMs = g.profile.bytesPerSecond > 0 ? 1000.0 * double(skipped) / g.profile.bytesPerSecond : 0;
    const bool seek = g.head < 0 || startSector < headSector - 1 || (skipped > 0 && skipMs >= g.profile.accessMs);
    double ms = 0;
    if (g.profile.bytesPerSecond > 0) {
        ms = (seek ? g.profile.accessMs : skipped > 0 ? skipMs : 0) + 1000.0 * double(size) / g.profile.bytesPerSecond;
        // A wait ends a little after its deadline (the timer's slack, the scheduler): that
        // time is taken off the next wait, so that a run of reads takes the drive's time and
        // not a wake-up's more for each of them. Only a little is carried: a host busy for
        // long leaves the drive idle, as it would a real one.
        const double wait = ms / 1000.0 - g.late;
        g.late = 0;
        if (wait > 0) {
            if (!waitUnlessStopping(wait, &g.late))
                return -EIO;
            g.late = std::min(g.late, kLateCarried);
        }
    }
    const ssize_t n = pread(g.fd, to, size, imageOffset);
    if (n < 0)
        return -errno;
    g.head = imageOffset + n;
    ++g.requests;
    g.bytes += n;
    g.seeks += seek;
    g.modelledMs += ms;
    if (g.log) {
        const double at = std::chrono::duration<double, std::milli>(Clock::now() - g.mounted).count();
        std::fprintf(g.log, "%lld %zu %d %.1f %.1f %s\n", (long long)imageOffset, size, int(seek), ms, at, path.c_str());
        std::fflush(g.log);
    }
    return int(n);
}

// ---- compressed files ----

constexpr unsigned char kZisofsMagic[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};

std::uint32_t little32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads the file's header and block table (once).
int loadBlockTable(const TNode &node, TCompressed &z)
{
    if (z.loaded)
        return 0;
    const TExtent &e = node.extents.front();
    unsigned char header[16];
    const int got = driveRead(node.path, reinterpret_cast<char *>(header), sizeof header, e.imageOffset);
    if (got < 0)
        return got;
    if (got != int(sizeof header) || std::memcmp(header, kZisofsMagic, 8) != 0 || header[12] != 4
        || header[13] < 15 || header[13] > 17 || off_t(little32(header + 8)) != node.size)
        return -EIO;
    z.blockLog = header[13];
    const std::size_t count = std::size_t((node.size + (off_t(1) << z.blockLog) - 1) >> z.blockLog) + 1;
    std::string table(count * 4, '\0');
    if (16 + off_t(table.size()) > e.stored)
        return -EIO;
    const int read = driveRead(node.path, table.data(), table.size(), e.imageOffset + 16);
    if (read < 0)
        return read;
    if (std::size_t(read) != table.size())
        return -EIO;
    z.pointers.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        z.pointers[i] = little32(reinterpret_cast<const unsigned char *>(table.data()) + 4 * i);
        if (z.pointers[i] > e.stored || (i > 0 && z.pointers[i] < z.pointers[i - 1]))
            return -EIO;
    }
    z.loaded = true;
    return 0;
}

int readCompressed(const TNode &node, char *to, std::size_t size, off_t offset)
{
    const std::lock_guard lock(g.compressedLock);
    TCompressed &z = g.compressed[node.path];
    if (const int failed = loadBlockTable(node, z))
        return failed;
    if (g.inflatedBytes > (std::size_t(256) << 20)) { // the page cache would drop pages too
        for (auto &[other, table] : g.compressed)
            table.blocks.clear();
        g.inflatedBytes = 0;
    }
    const off_t blockSize = off_t(1) << z.blockLog;
    const std::uint32_t first = std::uint32_t(offset >> z.blockLog);
    const std::uint32_t last = std::uint32_t((offset + off_t(size) - 1) >> z.blockLog);
    // The blocks not inflated yet, from the first to the last of them, in one request.
    std::uint32_t from = first, upTo = last;
    while (from <= last && z.blocks.count(from))
        ++from;
    while (upTo > from && z.blocks.count(upTo))
        --upTo;
    static std::vector<char> stored; // under compressedLock
    std::uint32_t begin = 0;
    if (from <= last) {
        begin = z.pointers[from];
        stored.resize(z.pointers[upTo + 1] - begin);
        if (!stored.empty()) {
            const int got = driveRead(node.path, stored.data(), stored.size(), node.extents.front().imageOffset + begin);
            if (got < 0)
                return got;
            if (std::size_t(got) != stored.size())
                return -EIO;
        }
    }
    // Blocks wholly within the request are inflated where they go; one it covers in part is
    // kept for the rest of it (the driver would have put all of its pages in the cache).
    const auto inflate = [&](std::uint32_t b, char *into, off_t plain) {
        const std::uint32_t length = z.pointers[b + 1] - z.pointers[b];
        if (length == 0) { // a block of zeros
            std::memset(into, 0, std::size_t(plain));
            return true;
        }
        uLongf made = uLongf(plain);
        return uncompress(reinterpret_cast<Bytef *>(into), &made,
                          reinterpret_cast<const Bytef *>(stored.data()) + (z.pointers[b] - begin), length) == Z_OK
            && off_t(made) == plain;
    };
    std::size_t done = 0;
    for (std::uint32_t b = first; b <= last; ++b) {
        const off_t blockStart = off_t(b) * blockSize;
        const off_t plain = std::min(blockSize, node.size - blockStart);
        const off_t at = offset + off_t(done) - blockStart;
        const std::size_t n = std::min(size - done, std::size_t(plain - at));
        const auto cached = z.blocks.find(b);
        if (cached != z.blocks.end()) {
            std::memcpy(to + done, cached->second.data() + at, n);
        } else if (at == 0 && off_t(n) == plain) {
            if (!inflate(b, to + done, plain))
                return -EIO;
        } else {
            std::string block(std::size_t(plain), '\0');
            if (!inflate(b, block.data(), plain))
                return -EIO;
            std::memcpy(to + done, block.data() + at, n);
            g.inflatedBytes += block.size();
            z.blocks[b] = std::move(block);
        }
        done += n;
    }
    return int(done);
}

// ---- the file system ----

const TNode *nodeOf(fuse_ino_t ino)
{
    return ino >= 1 && ino <= g.inodes.size() ? g.inodes[ino - 1] : nullptr;
}


// How long the kernel may keep what it was told: the medium never changes under the mount.
constexpr double kCacheSeconds = 3600;

struct stat attributesOf(const TNode &node)
{
    struct stat st;
    std::memset(&st, 0, sizeof st);
    st.st_ino = node.ino;
    st.st_mode = node.mode;
    st.st_nlink = S_ISDIR(node.mode) ? 2 : 1;
    st.st_size = node.size;
    st.st_blksize = 2048;
    st.st_blocks = (node.size + 511) / 512;
    st.st_mtime = st.st_atime = st.st_ctime = node.mtime;
    return st;
}

void fsLookup(fuse_req_t req, fuse_ino_t parent, const char *name)
{
    const TNode *folder = nodeOf(parent);
    if (!folder || !S_ISDIR(folder->mode)) {
        fuse_reply_err(req, ENOTDIR);
        return;
    }
    const auto child = std::find_if(folder->children.begin(), folder->children.end(),
                                    [&](const auto &entry) { return entry.first == name; });
    if (child == folder->children.end()) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    const TNode *node = child->second;
    fuse_entry_param e{};
    e.ino = node->ino;
    e.generation = 1;
    e.attr = attributesOf(*node);
    e.attr_timeout = e.entry_timeout = kCacheSeconds;
    fuse_reply_entry(req, &e);
}

void fsGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info *)
{
    const TNode *node = nodeOf(ino);
    if (!node) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    const struct stat st = attributesOf(*node);
    fuse_reply_attr(req, &st, kCacheSeconds);
}

void fsReadlink(fuse_req_t req, fuse_ino_t ino)
{
    const TNode *node = nodeOf(ino);
    if (!node || !S_ISLNK(node->mode))
        fuse_reply_err(req, EINVAL);
    else
        fuse_reply_readlink(req, node->link.c_str());
}

// Entry i of a folder's listing is at offset i + 1: ".", "..", then the children.
void fsReaddir(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset, fuse_file_info *)
{
    const TNode *node = nodeOf(ino);
    if (!node || !S_ISDIR(node->mode)) {
        fuse_reply_err(req, ENOTDIR);
        return;
    }
    std::vector<char> buf(size);
    std::size_t used = 0;
    for (std::size_t i = std::size_t(std::max<off_t>(offset, 0)); i < node->children.size() + 2; ++i) {
        const std::string &name = i == 0 ? "." : i == 1 ? ".." : node->children[i - 2].first;
        const TNode *entry = i == 0 ? node : i == 1 ? node->parent : node->children[i - 2].second;
        struct stat st{};
        st.st_ino = entry->ino;
        st.st_mode = entry->mode;
        const std::size_t n = fuse_add_direntry(req, buf.data() + used, size - used, name.c_str(), &st, off_t(i + 1));
        if (n > size - used)
            break;
        used += n;
    }
    fuse_reply_buf(req, buf.data(), used);
}

void fsOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info *fi)
{
    const TNode *node = nodeOf(ino);
    if (!node)
        fuse_reply_err(req, ENOENT);
    else if ((fi->flags & O_ACCMODE) != O_RDONLY)
        fuse_reply_err(req, EROFS);
    else {
        fi->keep_cache = 1; // the medium never changes under the mount
        fuse_reply_open(req, fi);
    }
}

// The bytes of a file: `size` at `offset` into `buf`; their count, or -errno.
int readFile(const TNode &node, char *buf, std::size_t size, off_t offset)
{
    if (S_ISDIR(node.mode))
        return -EISDIR;
    if (offset >= node.size)
        return 0;
    size = std::size_t(std::min<off_t>(off_t(size), node.size - offset));
    for (const TFault &f : g.faults) {
        const off_t to = f.to < 0 ? node.size : f.to;
        if (f.path != node.path || offset + off_t(size) <= f.from || offset >= to)
            continue;
        if (f.stallSeconds == 0)
            return -EIO;
        if (!waitUnlessStopping(f.stallSeconds))
            return -EIO;
    }
    if (node.compressed)
        return readCompressed(node, buf, size, offset);
    std::size_t done = 0;
    for (const TExtent &e : node.extents) {
        while (done < size) {
            const off_t at = offset + off_t(done);
            if (at < e.fileOffset || at >= e.fileOffset + e.bytes)
                break;
            const std::size_t n = std::size_t(std::min<off_t>(off_t(size - done), e.fileOffset + e.bytes - at));
            const int got = driveRead(node.path, buf + done, n, e.imageOffset + (at - e.fileOffset));
            if (got < 0)
                return got;
            done += std::size_t(got);
            if (std::size_t(got) < n)
                return int(done);
        }
    }
    return int(done);
}

void fsRead(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset, fuse_file_info *)
{
    const TNode *node = nodeOf(ino);
    if (!node) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    std::vector<char> buf(size);
    const int got = readFile(*node, buf.data(), size, offset);
    if (got < 0)
        fuse_reply_err(req, -got);
    else
        fuse_reply_buf(req, buf.data(), std::size_t(got));
}

void fsStatfs(fuse_req_t req, fuse_ino_t)
{
    struct statvfs st;
    std::memset(&st, 0, sizeof st);
    st.f_bsize = st.f_frsize = 2048;
    st.f_namemax = 255;
    fuse_reply_statfs(req, &st);
}

void fsInit(void *, fuse_conn_info *conn)
{
    g.mounted = Clock::now();
    conn->max_readahead = kReadAhead;
    // One read in flight at a time, as a drive serves them: read-ahead comes in order.
    conn->max_background = 1;
    conn->congestion_threshold = 1;
}

void fsDestroy(void *)
{
    {
        const std::lock_guard lock(g.stopLock);
        g.stopping = true;
    }
    g.stopped.notify_all();
    std::fprintf(stderr, "slow-medium: %lld reads, %lld bytes, %lld seeks, %.1f s modelled (%s)\n", g.requests,
                 g.bytes, g.seeks, g.modelledMs / 1000.0, g.profile.name);
}

int usage(const char *why)
{
    std::fprintf(stderr, "slow-medium: %s\nusage: slow-medium [--profile cd24|dvd16|usb2|none] [--log FILE] "
                         "[--eio PATH[@FROM-TO]] [--stall SECONDS:PATH[@FROM-TO]] [-f] IMAGE.iso MOUNTPOINT\n", why);
    return 2;
}

bool parseFault(std::string text, TFault &f)
{
    const std::size_t at = text.find('@');
    if (at != std::string::npos) {
        long long from = 0, to = 0;
        if (std::sscanf(text.c_str() + at + 1, "%lld-%lld", &from, &to) != 2 || from < 0 || to <= from)
            return false;
        f.from = off_t(from);
        f.to = off_t(to);
        text.resize(at);
    }
    f.path = text;
    return !text.empty() && text[0] == '/';
}

} // namespace

int main(int argc, char **argv)
{
    bool foreground = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--profile" && hasValue) {
            const std::string name = argv[++i];
            const auto it = std::find_if(std::begin(kProfiles), std::end(kProfiles), [&](const TProfile &p) { return name == p.name; });
            if (it == std::end(kProfiles))
                return usage("unknown profile");
            g.profile = *it;
        } else if (a == "--log" && hasValue) {
            g.log = std::fopen(argv[++i], "w");
            if (!g.log)
                return usage("cannot write the log");
        } else if (a == "--eio" && hasValue) {
            TFault f;
            if (!parseFault(argv[++i], f))
                return usage("bad --eio");
            g.faults.push_back(f);
        } else if (a == "--stall" && hasValue) {
            const std::string option = argv[++i];
            const std::size_t colon = option.find(':');
            TFault f;
            if (colon == std::string::npos || !parseFault(option.substr(colon + 1), f))
                return usage("bad --stall");
            const std::string seconds = option.substr(0, colon);
            f.stallSeconds = seconds == "inf" ? -1 : std::atof(seconds.c_str());
            if (f.stallSeconds == 0)
                return usage("bad --stall seconds");
            g.faults.push_back(f);
        } else if (a == "-f") {
            foreground = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return usage("an image and a mount point are needed");
    g.image = positional[0];
    g.fd = open(g.image.c_str(), O_RDONLY | O_CLOEXEC);
    if (g.fd < 0)
        return usage("cannot read the image");
    std::string error;
    if (!loadLayout(error))
        return usage(error.c_str());

    // The daemon leaves the working folder: the mount point is named from the root.
    char *mountPoint = realpath(positional[1].c_str(), nullptr);
    if (!mountPoint)
        return usage("cannot find the mount point");
    const std::string mountPath = mountPoint;
    std::free(mountPoint);

    fuse_lowlevel_ops ops{};
    ops.init = fsInit;
    ops.destroy = fsDestroy;
    ops.lookup = fsLookup;
    ops.getattr = fsGetattr;
    ops.readlink = fsReadlink;
    ops.open = fsOpen;
    ops.read = fsRead;
    ops.readdir = fsReaddir;
    ops.statfs = fsStatfs;
    std::vector<std::string> args{argv[0], "-o", "ro,fsname=slow-medium,subtype=iso9660,default_permissions"};
    std::vector<char *> fuseArgv;
    for (std::string &s : args)
        fuseArgv.push_back(s.data());
    fuse_args fuseArgs = FUSE_ARGS_INIT(int(fuseArgv.size()), fuseArgv.data());
    fuse_session *session = fuse_session_new(&fuseArgs, &ops, sizeof ops, nullptr);
    if (!session)
        return usage("cannot make a FUSE session");
    int status = 1;
    if (fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, mountPath.c_str()) == 0) {
            {
                const std::lock_guard lock(g.stopLock);
                g.session = session;
            }
            if (fuse_daemonize(foreground) == 0) {
                fuse_loop_config config{};
                config.max_idle_threads = 10;
                // Unmounted, or ended by a signal (the handlers end the loop): a clean end.
                status = fuse_session_loop_mt(session, &config) < 0 ? 1 : 0;
            }
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    {
        const std::lock_guard lock(g.stopLock);
        g.session = nullptr;
    }
    fuse_session_destroy(session);
    fuse_opt_free_args(&fuseArgs);
    if (g.log)
        std::fclose(g.log);
    close(g.fd);
    return status;
}
