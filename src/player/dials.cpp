#include "player/dials.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

long volumeForLevel(int level)
{
    const double x = (100 - level) * 0.04;
    double a = 625 - 625 * std::pow(2.0, x);
    if (a < -9374)
        a = -10000;
    return std::lrint(a); // the default rounding mode sends halves to the even neighbour
}

QString volumeHint(int level)
{
    return QString::number(level) + QStringLiteral(":音量(マウスホイールで変更可、中ボタンクリックで消音)");
}

QString ratePhrase()
{
    return QStringLiteral("再生速度(マウスホイールで変更可、中ボタンクリックで標準1倍速)");
}

QString rateHint(double rate)
{
    return QLocale::system().toString(rate, 'f', 1) + QLatin1Char(':') + ratePhrase();
}

int meterLevel(float peak)
{
    const double v = std::clamp(double(peak), 0.0, 1.0) * 100.0;
    return int(std::nearbyint(v)); // the default rounding mode sends halves to the even neighbour
}
