/*
 * Turns a JSON table of themes into checked colour sets and builds a Qt palette from one of them.
 * parseThemeTable reads the entries one by one through readTheme, keeps the complete ones and
 * collects a message for each of the others. themePalette then derives the roles a theme does not
 * name by mixing its colours, and uses contrastRatio to pick a readable link colour.
 */
#include "themes/themedata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The accepted values of "shape", compared with case; the error message lists them too.
const QStringList Shapes = {QStringLiteral("flat"), QStringLiteral("bevel"), QStringLiteral("smooth"),
                            QStringLiteral("glossy")};

// Blends linearly from a (t = 0) to b (t = 1). Alpha is not carried over, so the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Relative luminance as WCAG defines it: each channel is made linear first, then weighted. The
// weights add up to 1, so black gives 0 and white 1.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Reads one entry; an empty optional error means it is complete.
QString readTheme(const QJsonObject& entry, ThemeData& theme)
{
    theme.shape = entry.value(QStringLiteral("shape")).toString();
    // A missing shape reads as an empty string and is refused here as well.
    if (!Shapes.contains(theme.shape))
        return QStringLiteral("「%1」の shape \"%2\" は %3 のどれでもありません")
            .arg(theme.name, theme.shape, Shapes.join(QLatin1Char('/')));
    // Pairs each key with the member it fills, so a new required colour needs just one more row.
    const std::pair<const char*, QColor*> required[] = {
        {"window", &theme.window},       {"windowText", &theme.windowText},
        {"base", &theme.base},           {"text", &theme.text},
        {"button", &theme.button},       {"buttonText", &theme.buttonText},
        {"highlight", &theme.highlight}, {"highlightedText", &theme.highlightedText},
    };
    for (const auto& [key, colour] : required) {
        *colour = QColor(entry.value(QLatin1String(key)).toString());
        // A missing key gives an empty string and so an invalid colour. The first bad one ends the
        // reading with the theme partly filled, and the caller drops it.
        if (!colour->isValid())
            return QStringLiteral("「%1」の %2 が色として読めません").arg(theme.name, QLatin1String(key));
    }
    // The bars take the window's colours unless the theme gives its own.
    const auto optional = [&](const char* key, const QColor& fallback) {
        const QJsonValue v = entry.value(QLatin1String(key));
        // Only an absent key falls back. A null or a number is present but reads as an empty
        // string, which gives an invalid colour and is reported below.
        return v.isUndefined() ? fallback : QColor(v.toString());
    };
    theme.bar = optional("bar", theme.window);
    theme.barText = optional("barText", theme.windowText);
    if (!theme.bar.isValid() || !theme.barText.isValid())
        return QStringLiteral("「%1」の bar または barText が色として読めません").arg(theme.name);
    return {};
}

} // namespace

ThemeTable parseThemeTable(const QByteArray& json)
{
    ThemeTable table;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        table.error = QStringLiteral("JSON の誤り (%1 バイト目): %2")
                          .arg(parseError.offset)
                          .arg(parseError.errorString());
        return table;
    }
    const QJsonValue list = doc.object().value(QStringLiteral("themes"));
    // A document whose top level is not an object ends here too, because its object() is empty.
    if (!list.isArray()) {
        table.error = QStringLiteral("テーマの一覧 \"themes\" がありません");
        return table;
    }
    QStringList problems;
    int number = 0;
    for (const QJsonValue& value : list.toArray()) {
        // Counted before any check, so skipped entries count as well and the message gives the
        // position in the file, starting from 1.
        ++number;
        ThemeData theme;
        // The name is set before readTheme runs, because its messages quote it.
        theme.name = value.toObject().value(QStringLiteral("name")).toString();
        if (theme.name.isEmpty()) {
            problems << QStringLiteral("%1 番目の項目に名前がありません").arg(number);
            continue;
        }
        if (const QString problem = readTheme(value.toObject(), theme); !problem.isEmpty()) {
            problems << problem;
            continue;
        }
        // When a name occurs twice, the later complete entry replaces the earlier one.
        table.themes.insert_or_assign(theme.name, theme);
    }
    // One line per rejected entry, empty if there were none. An error here can come together with
    // usable themes, unlike the early returns above, which leave the table empty.
    table.error = problems.join(QStringLiteral("\n"));
    return table;
}

QPalette themePalette(const ThemeData& t)
{
    // Light, midlight, mid, dark and shadow come from the button colour.
    QPalette p(t.button, t.window);
    // Without a group, setColor sets the role for active, inactive and disabled alike. The
    // disabled colours must therefore come last, or these calls would overwrite them.
    p.setColor(QPalette::WindowText, t.windowText);
    p.setColor(QPalette::Base, t.base);
    p.setColor(QPalette::AlternateBase, mix(t.base, t.window, 0.5));
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::ButtonText, t.buttonText);
    p.setColor(QPalette::BrightText, t.highlightedText);
    p.setColor(QPalette::Highlight, t.highlight);
    p.setColor(QPalette::HighlightedText, t.highlightedText);
    p.setColor(QPalette::ToolTipBase, t.base);
    p.setColor(QPalette::ToolTipText, t.text);
    // Black text on a white base gives a grey of about 102, 40 percent of the way to the base.
    p.setColor(QPalette::PlaceholderText, mix(t.text, t.base, 0.4));
    // Links in the selection colour where that reads on the base, else in the text colour.
    const QColor link = contrastRatio(t.highlight, t.base) >= 4.5 ? t.highlight : t.text;
    // 4.5 is the WCAG AA minimum for normal text.
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, link);
    // Disabled controls: text half way to its background, selection without emphasis.
    p.setColor(QPalette::Disabled, QPalette::WindowText, mix(t.windowText, t.window, 0.55));
    // Black on white gives a grey of about 140, fainter than the placeholder text.
    p.setColor(QPalette::Disabled, QPalette::Text, mix(t.text, t.base, 0.55));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mix(t.buttonText, t.button, 0.55));
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(t.highlight, t.window, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Base, t.window);
    return p;
}

// The order of the arguments does not matter, as the lighter colour always goes on top. Equal
// colours give 1, and black against white gives 1.05 / 0.05 = 21. The added 0.05 also keeps the
// divisor above zero for black.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
