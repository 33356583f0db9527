#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The knob's arithmetic, free of any widget so that it can be checked on its own.
//
// Angles are whole degrees from 3 o'clock, counter-clockwise positive, with screen y growing
// downwards. The lowest value sits at 240 degrees (lower left), the highest at -60 degrees (lower
// right), and the 60 degree wedge at the bottom between them is the dead zone. Rounding is to the
// nearest integer with halves to even, in double precision, from an interval held in single
// precision, so that results match the dial's published example values exactly.
namespace knob {

inline constexpr int kStartAngle = 240; // angle of Min
inline constexpr int kSweep = 300;      // degrees of travel from Min to Max

// Nearest integer, halves to even, saturated to the int range.
int roundHalfEven(double x);

// Degrees of arc per unit of position: 300 / (max - min), negative for a reversed range, 0 when
// min == max. The difference is taken in 64 bits, so extreme ranges do not wrap.
float angleInterval(int min, int max);

// Indicator angle for a position: 240 - round((position - min) * interval).
int angleForPosition(int position, int min, float interval);

// Position for an angle, not limited to the range: round((240 - angle) / interval) + min, or min
// for a zero interval. Saturated to the int range.
int positionForAngle(int angle, int min, float interval);

// Limits a written value to the range. In a normal range (min <= max) it goes to the nearer end;
// in a reversed range (max < min) a value beyond min goes to max and one beyond max goes to min.
int limitPosition(qint64 position, int min, int max);

// Angle of the pointer at `p` seen from the centre (width / 2, height / 2) of a control of `size`,
// in -90..270: straight down is 240 and the centre itself 90.
int pointerAngle(QPoint p, QSize size);

// True when a tracked angle lies in the bottom wedge where tracking stops.
bool inDeadZone(int angle);

// True when `p` lies on the face, the ellipse inscribed in a control of `size`.
bool insideFace(QPoint p, QSize size);

// Side of the square a control settles on after being resized to `size`, given the side it had
// settled on before: growing in either direction takes the larger side, shrinking the smaller.
int squareSide(int diameter, QSize size);

// The indicator line for a face of the given radius centred at (radius, radius): it runs from 13
// to 5 pixels inside the rim, ends rounded to whole pixels.
struct IndicatorEnds
{
    QPoint inner;
    QPoint outer;
    bool operator==(const IndicatorEnds&) const = default;
};
IndicatorEnds indicatorEnds(int angle, int radius);

// The pixels an indicator line can touch, including its highlight one pixel below and right and
// the width of the pen.
QRect indicatorBounds(const IndicatorEnds& ends);

// The unlimited value a key asks for, or nothing for keys the knob does not handle. Computed in
// 64 bits so that a page step at the end of the int range does not wrap.
std::optional<qint64> positionForKey(int key, int position, int min, int max, int pageSize);

} // namespace knob
