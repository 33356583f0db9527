#include "capture/grabtext.h"

#include <cmath>

namespace capture {

QString FormatSeconds(double seconds)
{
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

namespace {

quint32 get32(const QByteArray& b, int at)
{
    if (b.size() < at + 4)
        return 0;
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(quint8(v >> (8 * i)));
}

} // namespace

QByteArray bmpFileHeader(const QByteArray& dib, DibSource source)
{
    QByteArray header(BmpFileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    put32(header, 2, quint32(dib.size() + BmpFileHeaderSize));
    const quint32 biSize = get32(dib, 0);
    quint32 offBits = biSize + BmpFileHeaderSize;
    if (source == DibSource::Renderer) {
        const quint32 bitCount = dib.size() >= 16 ? quint32(quint8(dib[14]) | quint8(dib[15]) << 8) : 0;
        const quint32 clrUsed = get32(dib, 32);
        const quint32 colours = clrUsed != 0 ? clrUsed : bitCount <= 8 ? (1u << bitCount) : 0;
        offBits += 4 * colours;
    }
    put32(header, 10, offBits);
    return header;
}

QImage loadDib(const QByteArray& dib, DibSource source)
{
    QImage image;
    if (!image.loadFromData(bmpFileHeader(dib, source) + dib, "BMP"))
        throw BitmapError();
    return image;
}

QSize fitIntoBox(QSize frame, int haba, int taka)
{
    const double r = double(frame.height()) / frame.width();
    const double q = double(taka) / haba;
    // std::nearbyint rounds halves to even in the default rounding mode.
    if (q > r)
        taka = int(std::nearbyint(haba * r));
    else
        haba = int(std::nearbyint(taka / r));
    return QSize(haba, taka);
}

} // namespace capture
