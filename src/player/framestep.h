#pragma once

#include <Qt>

// Frame steps, in seconds of media time, for a 30 frames-per-second picture: Shift 5 frames,
// Ctrl 2, Alt 1, none 10 (the first that applies).
double stepForModifiers(Qt::KeyboardModifiers modifiers);
// media::Player::step lands them on whole frames.
