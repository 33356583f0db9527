/*
 * Splits seconds into hours, minutes and seconds by whole division: 3725.9 gives "1:02:05".
 */
#include "player/timefmt.h"

#include <cmath>

QString FormatHms(double seconds)
{
    // Converting NaN or infinity to an integer is undefined, so they show as "0:00:00".
    if (!std::isfinite(seconds))
        seconds = 0;
    const long long s = static_cast<long long>(std::trunc(seconds));
    const long long hours = (s / 60) / 60;
    const long long minutes = (s / 60) % 60;
    const long long secs = s % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}
