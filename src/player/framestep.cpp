/*
 * Turns held modifier keys into a step length; Ctrl with Alt gives 0.0666666.
 */
#include "player/framestep.h"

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
