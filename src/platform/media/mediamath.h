#pragma once

#include <QRect>
#include <QSize>

#include <cmath>

// Arithmetic of the media layer that needs no pipeline: kept here so that it can be checked
// on its own.
namespace media {

// IBasicAudio volume (hundredths of a decibel, -10000..0) as a linear gain; -10000 is silence.
inline double linearGain(long volume)
{
    if (volume <= -10000)
        return 0.0;
    if (volume >= 0)
        return 1.0;
    return std::pow(10.0, double(volume) / 2000.0);
}

// The rectangle a picture of `picture` proportions is painted into inside `area`: the largest
// centred rectangle of the same proportions (letterbox), or the whole area (stretch, or while
// the picture size is unknown).
inline QRect pictureRectIn(const QRect& area, QSize picture, bool letterBox)
{
    if (!letterBox || picture.isEmpty() || area.isEmpty())
        return area;
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.left() + (area.width() - fitted.width()) / 2,
                 area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

} // namespace media
