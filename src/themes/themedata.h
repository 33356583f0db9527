#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <map>

// One of the program's own themes: the colours read from the theme table and what they make.
struct ThemeData
{
    QString name;
    QString shape; // flat, bevel, smooth or glossy
    QColor window, windowText, base, text, button, buttonText, highlight, highlightedText, bar, barText;
};

// The theme table as read: every complete entry by name (case as in the table) and a
// description of whatever was wrong, empty when nothing was.
struct ThemeTable
{
    std::map<QString, ThemeData> themes;
    QString error;
};

// Reads the theme table from JSON. Broken entries are left out and described in `error`; a
// file that is not a table at all gives no themes.
ThemeTable parseThemeTable(const QByteArray& json);

// The palette of a theme: its colours for every role, light and dark shades of the button
// colour (the dials draw with them), and dimmed text for disabled controls.
QPalette themePalette(const ThemeData& theme);

// The style sheet of a theme: tool bar, status bars, menus, level and progress bars, tool tips
// and the notice text in the theme's colours and shape. `sheetTemplate` holds @role@ places.
QString themeStyleSheet(const ThemeData& theme, const QString& sheetTemplate);

// The colours of the tool bar's and status bars' vertical gradient, top to bottom, as the
// theme's shape draws them; the bar text is drawn over all of them.
QList<QColor> barStops(const ThemeData& theme);

// WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
