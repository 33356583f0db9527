/*
 * Builds a BMP file header from the DIB's own fields and puts it in front, so that Qt can load the
 * pair from memory.
 */
#include "platform/media/dibfile_p.h"

#include "platform/media/bitmap.h"

namespace media {

QByteArray bmpFileHeader(const QByteArray& dib, DibSource source)
{
    QByteArray header(BmpFileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    writeLe32(header, 2, quint32(dib.size() + BmpFileHeaderSize));
    // Read field by field: the reader, not this header, decides whether the DIB is whole.
    const quint32 biSize = readLe32(dib, 0);
    quint32 offBits = biSize + BmpFileHeaderSize;
    if (source == DibSource::Renderer) {
        const quint32 bitCount = readLe16(dib, 14);
        const quint32 clrUsed = readLe32(dib, 32);
        // A count of zero means a full table up to 8 bits: with biSize 40, 8 bits give 54 + 4 x
        // 256 = 1078, while 24 bits stay at 54.
        const quint32 colours = clrUsed != 0 ? clrUsed : bitCount <= 8 ? (1u << bitCount) : 0;
        offBits += 4 * colours;
    }
    writeLe32(header, 10, offBits);
    return header;
}

std::optional<QImage> readDib(const QByteArray& dib, DibSource source)
{
    QImage image;
    if (!image.loadFromData(bmpFileHeader(dib, source) + dib, "BMP"))
        return std::nullopt;
    return image;
}

} // namespace media
