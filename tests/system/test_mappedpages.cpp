#include "LowerTestMain.h"

#include "system/MappedPages.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096;
constexpr qint64 kFileBytes = 1024 * kPage;

// The parts MappedFilePages names for one file: (offset, bytes).
QList<QPair<qint64, qint64>> partsOf(const QByteArray &listing, const QString &path)
{
    QList<QPair<qint64, qint64>> parts;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && line.mid(fields[0].size() + fields[1].size() + 2) == QFile::encodeName(path))
            parts.append({fields[0].toLongLong(), fields[1].toLongLong()});
    }
    return parts;
}

bool covers(const QList<QPair<qint64, qint64>> &parts, qint64 offset)
{
    for (const auto &[at, bytes] : parts) {
        if (offset >= at && offset < at + bytes)
            return true;
    }
    return false;
}

} // namespace

class TestMappedPages : public QObject
{
    Q_OBJECT

private slots:
    // A mapped file whose pages are out of memory: the pages read through the mapping are
    // named, pages far from them are not (though the file is mapped whole), and the file is
    // gone from the list once unmapped. The name has a space, as a disc's files may.
    void touchedPagesOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a file.bin"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(QByteArray(kFileBytes, 'x')) == kFileBytes);
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        void *map = ::mmap(nullptr, size_t(kFileBytes), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        QVERIFY(map != MAP_FAILED);
        ::madvise(map, size_t(kFileBytes), MADV_RANDOM);
        const auto *bytes = static_cast<const volatile char *>(map);
        QCOMPARE(bytes[0], 'x');
        QCOMPARE(bytes[512 * kPage + 10], 'x');

        const auto parts = partsOf(MappedFilePages(), path);
        QVERIFY2(covers(parts, 0) && covers(parts, 512 * kPage + 10), qPrintable(QString::number(parts.size())));
        QVERIFY(!covers(parts, 256 * kPage));
        QVERIFY(!covers(parts, kFileBytes - kPage));
        for (const auto &[at, size] : parts)
            QVERIFY(at % kPage == 0 && size > 0 && at + size <= kFileBytes);

        ::munmap(map, size_t(kFileBytes));
        QVERIFY(partsOf(MappedFilePages(), path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMappedPages)
#include "test_mappedpages.moc"
