#include "widgets/knobmath.h"

#include <QtGlobal>
#include <qnamespace.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace knob {

namespace {

int saturate(double x)
{
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (std::isnan(x))
        return 0;
    return static_cast<int>(std::clamp(x, lo, hi));
}

// Nearest whole number, halves to even, kept in double so that a sum can follow unsaturated.
double nearestEven(double x)
{
    const double down = std::floor(x);
    const double diff = x - down;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0))
        return down + 1.0;
    return down;
}

} // namespace

int roundHalfEven(double x)
{
    return saturate(nearestEven(x));
}

float angleInterval(int min, int max)
{
    const qint64 d = qint64(max) - qint64(min);
    if (d == 0)
        return 0.0f;
    return static_cast<float>(double(kSweep) / double(d));
}

int angleForPosition(int position, int min, float interval)
{
    const double travel = double(qint64(position) - qint64(min)) * double(interval);
    return saturate(double(kStartAngle) - roundHalfEven(travel));
}

int positionForAngle(int angle, int min, float interval)
{
    if (interval == 0.0f)
        return min;
    const double steps = (double(kStartAngle) - double(angle)) / double(interval);
    return saturate(nearestEven(steps) + double(min));
}

int limitPosition(qint64 position, int min, int max)
{
    if (min <= max)
        return int(std::clamp<qint64>(position, min, max));
    // A reversed range sends an out-of-range value to the opposite end, as the dial always did.
    if (position > min)
        position = max;
    if (position < max)
        position = min;
    return int(position);
}

int pointerAngle(QPoint p, QSize size)
{
    const int cx = size.width() / 2;
    const int cy = size.height() / 2;
    if (p.x() == cx)
        return p.y() > cy ? kStartAngle : 90;
    const double slope = double(cy - p.y()) / double(p.x() - cx);
    int angle = roundHalfEven(std::atan(slope) * 180.0 / std::numbers::pi);
    if (p.x() < cx)
        angle = (angle + 540) % 360; // the left half maps to 90..270
    return angle;
}

bool inDeadZone(int angle)
{
    return angle > kStartAngle || angle < kStartAngle - kSweep;
}

bool insideFace(QPoint p, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // Pixel centres against the inscribed ellipse.
    const double rx = size.width() / 2.0;
    const double ry = size.height() / 2.0;
    const double dx = (p.x() + 0.5 - rx) / rx;
    const double dy = (p.y() + 0.5 - ry) / ry;
    return dx * dx + dy * dy <= 1.0;
}

int squareSide(int diameter, QSize size)
{
    const int w = size.width();
    const int h = size.height();
    if (diameter < h || diameter < w)
        return std::max(w, h);
    if (diameter > h || diameter > w)
        return std::min(w, h);
    return diameter;
}

IndicatorEnds indicatorEnds(int angle, int radius)
{
    // The angle in radians, its cosine and its sine are each held in single precision. This
    // decides the halves: at 240 degrees the inner end lies 3.4999... pixels left of the centre,
    // not 3.5, and rounds to 3.
    const float a = static_cast<float>(angle * std::numbers::pi / 180.0);
    const double c = static_cast<float>(std::cos(double(a)));
    const double s = static_cast<float>(std::sin(double(a)));
    const auto at = [&](int distance) {
        return QPoint(radius + roundHalfEven(distance * c), radius - roundHalfEven(distance * s));
    };
    return {at(radius - 13), at(radius - 5)};
}

QRect indicatorBounds(const IndicatorEnds& ends)
{
    const QRect line = QRect(ends.inner, ends.outer).normalized();
    // The highlight is one pixel below and right; the 3 pixel pen and its antialiased edge reach
    // two pixels beyond each end.
    return line.adjusted(-2, -2, 3, 3);
}

std::optional<qint64> positionForKey(int key, int position, int min, int max, int pageSize)
{
    switch (key) {
    case Qt::Key_PageUp:
        return qint64(position) + pageSize;
    case Qt::Key_PageDown:
        return qint64(position) - pageSize;
    case Qt::Key_End:
        return max;
    case Qt::Key_Home:
        return min;
    case Qt::Key_Left:
    case Qt::Key_Down:
        return qint64(position) - 1;
    case Qt::Key_Up:
    case Qt::Key_Right:
        return qint64(position) + 1;
    default:
        return std::nullopt;
    }
}

} // namespace knob
