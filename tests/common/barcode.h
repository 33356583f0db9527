#pragma once

#include <QImage>
#include <QRect>

// Reads the frame number that the fixture script draws into the top strip of every frame
// (tests/fixtures/make_fixtures.sh): bit k is the box at x = k*w/16, y = 0, size w/16 x h/9.
// `picture` is the area of `image` the video frame occupies. Returns -1 when the strip is
// not there (no black gap right of the bits).
int readBarcode(const QImage& image, QRect picture = {});

// The frame of a 30 fps fixture that contains `seconds`. A time read back from a pipeline is
// whole nanoseconds and may lie a fraction of a nanosecond before its frame's exact start.
int frameAt(double seconds);
