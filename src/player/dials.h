#pragma once

#include <QString>

// Volume level 0..100 to the audio volume in hundredths of a decibel: 0 at level 100, the
// distance below +625 doubling every 25 levels; level 0 (the only one below -9374) is -10000.
long volumeForLevel(int level);

// The dials' tooltips.
QString volumeHint(int level);
QString rateHint(double rate);
QString ratePhrase();

// A peak value (0..1) as a bar position 0..100, rounded half to even.
int meterLevel(float peak);
