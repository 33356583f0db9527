#pragma once

#include <Qt>

// Frame steps, in seconds of media time, for a 30 frames-per-second picture: Shift 5 frames,
// Ctrl 2, Alt 1, none 10 (the first that applies).
double stepForModifiers(Qt::KeyboardModifiers modifiers);

// The position a step from `position` asks for. The decimal steps fall a hair short of whole
// frames, so a step from a frame boundary would land just before the next boundary and show
// the same frame again; a target within a microsecond below a 1/30 s boundary is moved onto it.
double stepTarget(double position, double step);
