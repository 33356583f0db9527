#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <optional>

// Packed DIBs (a BITMAPINFOHEADER followed by the rows) and the little-endian fields of the
// media formats, without a pipeline: what the renderers, the media detector and the capture's
// grabs share, kept apart so that it can be checked on its own.
namespace media {

constexpr int DibHeaderSize = 40; // BITMAPINFOHEADER

// Little-endian fields at `p`.
quint16 readLe16(const unsigned char* p);
quint32 readLe32(const unsigned char* p);
void writeLe16(unsigned char* p, quint16 v);
void writeLe32(unsigned char* p, quint32 v);
void writeLe64(unsigned char* p, quint64 v);

// The same within `bytes`: a field that does not fit reads as 0.
quint16 readLe16(const QByteArray& bytes, qsizetype at);
quint32 readLe32(const QByteArray& bytes, qsizetype at);
// `bytes` must hold the field.
void writeLe32(QByteArray& bytes, qsizetype at, quint32 v);

// Bytes in one row of a DIB: the pixels' bits rounded up to whole 32-bit words.
qsizetype dibStride(int width, int bitCount);

// Bytes of a packed uncompressed DIB: the header and the rows, no colour table.
qint64 dibByteCount(QSize size, int bitCount);

// The fields of a BITMAPINFOHEADER that the program reads.
struct DibHeader
{
    quint32 headerSize = DibHeaderSize; // biSize
    qint32 width = 0;
    qint32 height = 0; // > 0: bottom-up rows; < 0: top-down rows
    quint16 planes = 1;
    quint16 bitCount = 0;
    quint32 compression = 0; // 0 = BI_RGB
    quint32 imageSize = 0;   // biSizeImage
    quint32 clrUsed = 0;
};

// Writes the header of an uncompressed DIB (biSizeImage = stride x |height|, the rest 0) into
// the DibHeaderSize bytes at `out`. A positive height means bottom-up rows, as the renderers
// and the media detector deliver them.
void writeDibHeader(unsigned char* out, int width, int height, int bitCount);

// The header at the start of `dib`; nothing when it is shorter than a BITMAPINFOHEADER or
// says it is.
std::optional<DibHeader> parseDibHeader(const QByteArray& dib);

// Reverses the order of `height` rows of `stride` bytes in place (top-down to bottom-up and
// back).
void flipRows(unsigned char* pixels, qsizetype stride, int height);

// Writes `image` as a packed bottom-up DIB of 24 or 32 bits per pixel into `out`, which holds
// dibByteCount(image.size(), bitCount) bytes. 24-bit rows are B, G, R; 32-bit rows B, G, R and
// the image's alpha (0xff for an opaque one). Row padding is zero.
void imageToDib(const QImage& image, int bitCount, unsigned char* out);
QByteArray imageToDib(const QImage& image, int bitCount);

// The picture of an uncompressed 24- or 32-bit DIB, rows in either order; a null image when
// the DIB is of another kind or shorter than its rows. The fourth byte of 32-bit pixels is
// not read (the DIB carries no alpha).
QImage dibToImage(const QByteArray& dib);

// The width that shows a picture `width` pixels wide with pixels parN:parD wide at square
// pixels, the height kept: rounded to the nearest integer, halves up. A missing or broken
// ratio (a part zero or below) counts as square.
int squarePixelWidth(int width, int parN, int parD);

} // namespace media
