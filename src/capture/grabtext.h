#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <variant>

// The pure parts of a grab: time and status texts, the BMP file header put in front of a
// delivered DIB, the DIB as an image, and the fit of a frame into a box.
namespace capture {

// "H:MM:SS.mmm" of a time in seconds; every part truncated, hours not padded.
QString FormatSeconds(double seconds);

// One value of a status line: a text or an integer (shown in signed decimal).
using StatusItem = std::variant<QString, qint64>;
// Every value followed by one space: {"キャプチャ中", 921640, "Byte"} gives
// "キャプチャ中 921640 Byte ".
QString statusText(std::initializer_list<StatusItem> items);

// Which grab delivered the DIB: the two compute bfOffBits differently.
enum class DibSource
{
    Renderer,     // biSize + 14 + 4 x colour-table entries
    MediaDetector // biSize + 14
};

constexpr int BmpFileHeaderSize = 14;

// The 14-byte BITMAPFILEHEADER for a packed DIB (little-endian, zero-filled, "BM").
QByteArray bmpFileHeader(const QByteArray& dib, DibSource source);

// The framework's bitmap reader refused a DIB.
class BitmapError : public std::runtime_error
{
public:
    BitmapError() : std::runtime_error("ビットマップ形式が正しくありません") {}
};

// Header + DIB read by Qt's BMP reader; throws BitmapError when it refuses them.
QImage loadDib(const QByteArray& dib, DibSource source);

// The size a w x h frame takes when fitted into a boxWidth x boxHeight box, proportions kept: the
// limiting side fills the box, the other is rounded to the nearest integer, halves to even.
QSize fitIntoBox(QSize frame, int boxWidth, int boxHeight);

} // namespace capture
