/*
 * Formats grab times and status lines, and makes a delivered DIB readable by prefixing the file
 * header that a BMP reader expects. loadDib builds that header with bmpFileHeader, so the
 * DibSource passed in must match the grab that produced the bytes.
 */
#include "capture/grabtext.h"

#include "platform/media/bitmap.h"

#include <cmath>

namespace capture {

using media::readLe16;
using media::readLe32;
using media::writeLe32;

QString FormatSeconds(double seconds)
{
    // 3725.5 gives hours 1, minutes 62 - 60 = 2, seconds 5 and millis 500: "1:02:05.500".
    // Truncating keeps 59.9996 at 59.999, so no carry into the seconds arises.
    const qint64 s = qint64(std::trunc(seconds));
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const qint64 secs = s % 60;
    const qint64 millis = qint64(std::trunc((seconds - std::trunc(seconds)) * 1000));
    return QString::asprintf("%lld:%.2lld:%.2lld.%.3lld", hours, minutes, secs, millis);
}

QString statusText(std::initializer_list<StatusItem> items)
{
    QString text;
    for (const StatusItem& item : items) {
        if (const auto* s = std::get_if<QString>(&item))
            text += *s;
        else
            text += QString::number(std::get<qint64>(item));
        text += QLatin1Char(' ');
    }
    return text;
}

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
        // Offsets 14 and 32 are biBitCount and biClrUsed. An 8-bit DIB with biClrUsed 0 has 256
        // entries, so pixels start at 54 + 1024 = 1078; a 24-bit one without a table starts at 54.
        const quint32 bitCount = readLe16(dib, 14);
        const quint32 clrUsed = readLe32(dib, 32);
        const quint32 colours = clrUsed != 0 ? clrUsed : bitCount <= 8 ? (1u << bitCount) : 0;
        offBits += 4 * colours;
    }
    writeLe32(header, 10, offBits);
    return header;
}

QImage loadDib(const QByteArray& dib, DibSource source)
{
    QImage image;
    if (!image.loadFromData(bmpFileHeader(dib, source) + dib, "BMP"))
        throw BitmapError();
    return image;
}

// Frame and box sides must be non-zero, since both ratios divide by them. A 640 x 480 frame in a
// 320 x 193 box has r = 0.75 and q of about 0.60, so height limits and the width becomes 193 /
// 0.75, rounded to 257.
QSize fitIntoBox(QSize frame, int boxWidth, int boxHeight)
{
    const double r = double(frame.height()) / frame.width();
    const double q = double(boxHeight) / boxWidth;
    // std::nearbyint rounds halves to even in the default rounding mode.
    if (q > r)
        boxHeight = int(std::nearbyint(boxWidth * r));
    else
        boxWidth = int(std::nearbyint(boxHeight / r));
    return QSize(boxWidth, boxHeight);
}

} // namespace capture
