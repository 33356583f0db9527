/*
 * Turns pictures into packed DIB bytes and back, with byte-wise little-endian access, so that
 * header fields need neither alignment nor a particular host byte order. Sizes, row positions and
 * padding all come from dibStride, which keeps the buffer dibByteCount asks for in step with the
 * rows imageToDib fills. On the way back, dibToImage checks the fields from parseDibHeader against
 * the real length before it touches pixels. The functions share no state.
 */
#include "platform/media/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace media {

quint16 readLe16(const unsigned char* p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 readLe32(const unsigned char* p)
{
    // The upper half is widened before the shift: a quint16 would be promoted to int, and 0x8000
    // or more shifted by 16 does not fit there.
    return quint32(readLe16(p)) | quint32(readLe16(p + 2)) << 16;
}

void writeLe16(unsigned char* p, quint16 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void writeLe32(unsigned char* p, quint32 v)
{
    writeLe16(p, quint16(v));
    writeLe16(p + 2, quint16(v >> 16));
}

void writeLe64(unsigned char* p, quint64 v)
{
    writeLe32(p, quint32(v));
    writeLe32(p + 4, quint32(v >> 32));
}

quint16 readLe16(const QByteArray& bytes, qsizetype at)
{
    // Subtracting from the size, instead of adding to the offset, cannot overflow for a huge
    // offset. With 10 bytes, offset 8 is read and offset 9 gives 0, which looks the same as a
    // stored zero.
    if (at < 0 || bytes.size() - at < 2)
        return 0;
    return readLe16(reinterpret_cast<const unsigned char*>(bytes.constData()) + at);
}

quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || bytes.size() - at < 4)
        return 0;
    return readLe32(reinterpret_cast<const unsigned char*>(bytes.constData()) + at);
}

void writeLe32(QByteArray& bytes, qsizetype at, quint32 v)
{
    Q_ASSERT(at >= 0 && bytes.size() - at >= 4);
    writeLe32(reinterpret_cast<unsigned char*>(bytes.data()) + at, v);
}

qsizetype dibStride(int width, int bitCount)
{
    // Five pixels of 24 bits are 120 bits: (120 + 31) / 32 is 4 words, so 16 bytes, of which the
    // last is padding.
    return (qsizetype(width) * bitCount + 31) / 32 * 4;
}

qint64 dibByteCount(QSize size, int bitCount)
{
    return DibHeaderSize + qint64(dibStride(size.width(), bitCount)) * size.height();
}

void writeDibHeader(unsigned char* out, int width, int height, int bitCount)
{
    std::memset(out, 0, DibHeaderSize);
    writeLe32(out, DibHeaderSize);
    writeLe32(out + 4, quint32(width));
    writeLe32(out + 8, quint32(height));
    writeLe16(out + 12, 1); // biPlanes
    writeLe16(out + 14, quint16(bitCount));
    // BI_RGB (0) at 16; biSizeImage; resolutions and colour counts stay 0.
    writeLe32(out + 20, quint32(dibStride(width, bitCount) * std::abs(qint64(height))));
}

std::optional<DibHeader> parseDibHeader(const QByteArray& dib)
{
    if (dib.size() < DibHeaderSize)
        return std::nullopt;
    DibHeader header;
    header.headerSize = readLe32(dib, 0);
    // A larger header passes, since the fields read here lie in its first 40 bytes; dibToImage
    // uses the stated size to find the rows.
    if (header.headerSize < DibHeaderSize)
        return std::nullopt;
    header.width = qint32(readLe32(dib, 4));
    header.height = qint32(readLe32(dib, 8));
    header.planes = readLe16(dib, 12);
    header.bitCount = readLe16(dib, 14);
    header.compression = readLe32(dib, 16);
    header.imageSize = readLe32(dib, 20);
    header.clrUsed = readLe32(dib, 32);
    return header;
}

void flipRows(unsigned char* pixels, qsizetype stride, int height)
{
    std::vector<unsigned char> row(static_cast<size_t>(stride));
    // Swaps pairs from the outside in: of five rows, 0 and 4, then 1 and 3, while row 2 stays.
    // Heights of 0 and 1 skip the loop.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + qint64(top) * stride;
        unsigned char* b = pixels + qint64(bottom) * stride;
        std::memcpy(row.data(), a, size_t(stride));
        std::memcpy(a, b, size_t(stride));
        std::memcpy(b, row.data(), size_t(stride));
    }
}

namespace {

// The QImage format whose rows hold a DIB's pixels byte for byte (on a little-endian machine).
QImage::Format rowFormat(int bitCount)
{
    return bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_ARGB32;
}

} // namespace

void imageToDib(const QImage& image, int bitCount, unsigned char* out)
{
    Q_ASSERT(bitCount == 24 || bitCount == 32);
    // RGB32 has the byte layout of ARGB32 with 0xff as the fourth byte, so it needs no conversion
    // for 32 bits.
    const QImage rows = image.format() == QImage::Format_RGB32 && bitCount == 32
                            ? image
                            : image.convertToFormat(rowFormat(bitCount));
    const int height = rows.height();
    const qsizetype stride = dibStride(rows.width(), bitCount);
    const size_t used = size_t(rows.width()) * size_t(bitCount / 8);
    writeDibHeader(out, rows.width(), height, bitCount);
    unsigned char* pixels = out + DibHeaderSize;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = pixels + qint64(height - 1 - y) * stride;
        std::memcpy(row, rows.constScanLine(y), used);
        std::memset(row + used, 0, size_t(stride) - used);
    }
}

QByteArray imageToDib(const QImage& image, int bitCount)
{
    QByteArray dib(qsizetype(dibByteCount(image.size(), bitCount)), Qt::Uninitialized);
    imageToDib(image, bitCount, reinterpret_cast<unsigned char*>(dib.data()));
    return dib;
}

QImage dibToImage(const QByteArray& dib)
{
    const std::optional<DibHeader> header = parseDibHeader(dib);
    // The smallest qint32 has no positive counterpart, so std::abs below could not represent its
    // height.
    if (!header || header->compression != 0 || (header->bitCount != 24 && header->bitCount != 32) ||
        header->width <= 0 || header->height == 0 || header->height == std::numeric_limits<qint32>::min())
        return {};
    const int width = header->width;
    const int height = std::abs(header->height);
    const qsizetype stride = dibStride(width, header->bitCount);
    // The rows follow the header and the colour table that biClrUsed announces.
    const qint64 offset = qint64(header->headerSize) + 4 * qint64(header->clrUsed);
    if (offset > dib.size() || qint64(stride) * height > dib.size() - offset)
        return {};
    QImage image(width, height, header->bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* pixels = reinterpret_cast<const unsigned char*>(dib.constData()) + offset;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + qint64(header->height > 0 ? height - 1 - y : y) * stride;
        if (header->bitCount == 24) {
            std::memcpy(image.scanLine(y), row, size_t(width) * 3);
        } else {
            // qRgb sets the top byte to 0xff, as Format_RGB32 expects; copying the row whole would
            // bring in the DIB's fourth byte.
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        }
    }
    return image;
}

int squarePixelWidth(int width, int parN, int parD)
{
    if (parN <= 0 || parD <= 0 || parN == parD)
        return width;
    // Half the divisor is added before dividing, in 64 bits so that the product fits: 5 pixels at
    // 3:2 give (15 + 1) / 2 = 8, and 10 at 4:3 give (40 + 1) / 3 = 13.
    return int((qint64(width) * parN + parD / 2) / parD);
}

} // namespace media
