// The style sheet half of a theme: the parts of the look that a palette on Fusion does not
// reach (bar gradients, menu and level-bar drawing), shaped by the theme's character.
#include "themes/themedata.h"

#include <QList>

#include <utility>

namespace {

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QString css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// The bar colour brightened by up to `amount`, as far as the bar text stays readable on it.
QColor gloss(const ThemeData& t, double amount)
{
    for (; amount > 0.0; amount -= 0.02) {
        const QColor c = mix(t.bar, Qt::white, amount);
        if (contrastRatio(t.barText, c) >= 4.5)
            return c;
    }
    return t.bar;
}

} // namespace

QList<QColor> barStops(const ThemeData& t)
{
    // Four stops (0, 0.5, 0.51, 1): a glossy bar has a bright upper half with a hard edge.
    const QColor& b = t.bar;
    if (t.shape == QLatin1String("glossy"))
        return {gloss(t, 0.22), gloss(t, 0.1), b, b.darker(108)};
    if (t.shape == QLatin1String("smooth"))
        return {gloss(t, 0.07), b, b, b.darker(110)};
    if (t.shape == QLatin1String("bevel"))
        return {gloss(t, 0.04), b, b, b.darker(104)};
    return {b, b, b, b};
}

QString themeStyleSheet(const ThemeData& t, const QString& sheetTemplate)
{
    const bool flat = t.shape == QLatin1String("flat");
    const bool bevel = t.shape == QLatin1String("bevel");
    const bool glossy = t.shape == QLatin1String("glossy");
    const int radius = flat || bevel ? 0 : glossy ? 5 : 3;
    const QList<QColor> bar = barStops(t);
    const QColor edgeDark = flat ? mix(t.bar, t.barText, 0.18) : t.bar.darker(bevel ? 150 : 130);
    const QColor edgeLight = flat ? t.bar : mix(t.bar, Qt::white, bevel ? 0.6 : 0.2);
    const QColor frame = mix(t.window, t.windowText, 0.35);
    const QColor chunkStart = flat ? t.highlight : mix(t.highlight, Qt::white, glossy ? 0.35 : 0.18);
    const QColor chunkEnd = flat ? t.highlight : t.highlight.darker(glossy ? 115 : 108);

    const std::pair<const char*, QString> values[] = {
        {"window", css(t.window)},
        {"windowText", css(t.windowText)},
        {"base", css(t.base)},
        {"text", css(t.text)},
        {"button", css(t.button)},
        {"buttonText", css(t.buttonText)},
        {"highlight", css(t.highlight)},
        {"highlightedText", css(t.highlightedText)},
        {"barText", css(t.barText)},
        {"bar0", css(bar[0])},
        {"bar1", css(bar[1])},
        {"bar2", css(bar[2])},
        {"bar3", css(bar[3])},
        {"barEdgeLight", css(edgeLight)},
        {"barEdgeDark", css(edgeDark)},
        {"hover", css(mix(t.bar, t.highlight, 0.22))},
        {"frame", css(frame)},
        {"menuEdge", css(mix(t.base, t.text, 0.3))},
        {"separator", css(mix(t.base, t.text, 0.2))},
        {"disabledText", css(mix(t.text, t.base, 0.55))},
        {"chunkStart", css(chunkStart)},
        {"chunkEnd", css(chunkEnd)},
        {"radius", QString::number(radius)},
        {"radiusSmall", QString::number(radius > 0 ? 2 : 0)},
        {"borderStyle", bevel ? QStringLiteral("inset") : QStringLiteral("solid")},
    };
    QString sheet = sheetTemplate;
    for (const auto& [key, value] : values)
        sheet.replace(QLatin1Char('@') + QLatin1String(key) + QLatin1Char('@'), value);
    return sheet;
}
