#pragma once

// Picture files written byte by byte for the readers' tests: a little-endian writer, bitmap
// files of any header values, and placeable metafiles built from their records. One way to
// write such files for every test that needs one.

#include <QByteArray>
#include <QList>
#include <QColor>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>

// Little-endian writer: each call appends and returns the writer.
struct Bytes
{
    QByteArray data;
    Bytes &u8(int v) { return data.append(char(v & 0xFF)), *this; }
    Bytes &u16(int v) { return u8(v), u8(v >> 8); }
    Bytes &u32(qint64 v) { return u16(int(v & 0xFFFF)), u16(int((v >> 16) & 0xFFFF)); }
    Bytes &raw(const QByteArray &b) { return data.append(b), *this; }
    Bytes &hex(const char *h) { return raw(QByteArray::fromHex(h)); }
};

// A bitmap file: 14-byte file header, 40-byte info header, the palette, the pixel bytes.
inline QByteArray Bitmap(int width, int height, int bits, int compression, const QList<QRgb> &palette,
                         const QByteArray &pixels)
{
    const int offset = 14 + 40 + 4 * int(palette.size());
    Bytes file;
    file.raw("BM").u32(offset + pixels.size()).u32(0).u32(offset);
    file.u32(40).u32(width).u32(height).u16(1).u16(bits).u32(compression).u32(pixels.size());
    file.u32(2835).u32(2835).u32(palette.size()).u32(0);
    for (QRgb c : palette)
        file.u8(qBlue(c)).u8(qGreen(c)).u8(qRed(c)).u8(0);
    return file.raw(pixels).data;
}

// Writer of metafile records (size in 16-bit words, function, parameters) and of the placeable
// file around them.
struct Wmf
{
    Bytes records;
    int maxRecord = 3;
    void record(int function, const QByteArray &params)
    {
        const int words = 3 + int(params.size() + 1) / 2;
        records.u32(words).u16(function).raw(params);
        if (params.size() % 2)
            records.u8(0);
        maxRecord = std::max(maxRecord, words);
    }
    static QByteArray words(std::initializer_list<int> values)
    {
        Bytes b;
        for (int v : values)
            b.u16(v);
        return b.data;
    }
    // A placeable file of width x height pixels at 96 per inch, 1440 units per inch; the end
    // record is added here.
    QByteArray file(int width, int height, int objects)
    {
        Bytes head;
        head.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(width * 15).u16(height * 15).u16(1440).u32(0);
        quint16 sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= qFromLittleEndian<quint16>(head.data.constData() + 2 * i);
        head.u16(sum);
        record(0x0000, {});
        head.u16(1).u16(9).u16(0x0300).u32(9 + records.data.size() / 2).u16(objects).u32(maxRecord).u16(0);
        return head.data + records.data;
    }
};
