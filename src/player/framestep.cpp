/*
 * Turns the held modifier keys into a step in seconds and adds it to a position.
 */
#include "player/framestep.h"

#include <cmath>

double stepForModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        return 0.1666665;
    if (modifiers & Qt::ControlModifier)
        return 0.0666666;
    if (modifiers & Qt::AltModifier)
        return 0.0333333;
    return 0.333333;
}

double stepTarget(double position, double step)
{
    const double target = position + step;
    constexpr double frameRate = 30.0;
    constexpr double tolerance = 1e-6;
    // An Alt step from 0 gives 0.0333333; times 30 that is 0.999999, rounded up to frame 1. The
    // gap of about 0.00000003 is within tolerance, so 1/30 is returned.
    const double boundary = std::ceil(target * frameRate) / frameRate;
    if (boundary - target > 0 && boundary - target < tolerance)
        return boundary;
    return target;
}
