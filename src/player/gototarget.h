#pragma once

#include "platform/base/expected.h"

#include <QString>

// Going to a time or a frame typed by the user.

enum class GoToError
{
    Empty,           // nothing typed
    Malformed,       // neither a time nor a frame number
    FieldOutOfRange, // minutes or seconds of 60 or more after the first field
    NoFrameRate,     // a frame number while the frame rate is unknown
    PastEnd,         // beyond the file's duration (or beyond any file's)
};

// The time to seek to for `text`, in seconds of stream time:
// - "h:mm:ss", "m:ss" or seconds, the last field with an optional fraction ("1:02:03.5", "75:30",
//   "12.5"); full-width digits and signs as typed with a Japanese input method are taken too;
// - "#n", frame n counted from 0 at `frameRate` (frame n starts n / frameRate after frame 0): a time in the
//   middle of its shown part, which timestamps rounded either way still place inside it.
// `frameRate` 0 is unknown (frame numbers refused), `duration` 0 unknown (no end to check).
// `firstFrame`: where frame 0 starts (a stream's picture need not start at 0).
base::Expected<double, GoToError> goToTarget(const QString& text, double frameRate, double duration,
                                             double firstFrame = 0.0);

// What the user is told about `error`.
QString goToErrorText(GoToError error);

// Seconds as "h:mm:ss.fff" (rounded to the millisecond), a form goToTarget reads.
QString goToTimeText(double seconds);
