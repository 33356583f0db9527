#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A packed DIB as a BMP file and through the framework's BMP reader: the way the stills turn
// their bitmaps into images.
namespace media {

// Which grab delivered the DIB: the two compute bfOffBits differently.
enum class DibSource
{
    Renderer,     // biSize + 14 + 4 x colour-table entries
    MediaDetector // biSize + 14
};

constexpr int BmpFileHeaderSize = 14;

// The 14-byte BITMAPFILEHEADER for a packed DIB (little-endian, zero-filled, "BM").
QByteArray bmpFileHeader(const QByteArray& dib, DibSource source);

// Header + DIB read by Qt's BMP reader; nothing when it refuses them.
std::optional<QImage> readDib(const QByteArray& dib, DibSource source);

} // namespace media
