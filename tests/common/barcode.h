#pragma once

#include <QImage>
#include <QRect>

// Reads the frame number that the fixture script draws into the top strip of every frame
// (tests/fixtures/make_fixtures.sh): bit k is the box at x = k*w/16, y = 0, size w/16 x h/9.
// `picture` is the area of `image` the video frame occupies. Returns -1 when the strip is
// not there (no black gap right of the bits).
inline int readBarcode(const QImage& image, QRect picture = {})
{
    if (picture.isNull())
        picture = image.rect();
    if (picture.width() < 16 || picture.height() < 9)
        return -1;
    const auto lum = [&](double fx) {
        const int x = picture.left() + int(fx * picture.width());
        const int y = picture.top() + int(picture.height() / 18.0);
        return qGray(image.pixel(qBound(0, x, image.width() - 1), qBound(0, y, image.height() - 1)));
    };
    // Box 12 is always black (the test clips leave 12..15 black, the benchmark clip marks 13
    // and 15 white): a quick check that this is a barcode frame at all.
    if (lum(12.5 / 16) > 64)
        return -1;
    int n = 0;
    for (int k = 0; k < 12; ++k)
        if (lum((k + 0.5) / 16) > 128)
            n |= 1 << k;
    return n;
}
