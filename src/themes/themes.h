#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

// The window themes: the platform look "Windows" first, then the program's own themes in
// their fixed registration order, so that a stored index means the same theme every run.
// A theme is a palette and a style sheet on Fusion, applied to the whole application; no
// window is re-created, so a playing video goes on showing. UI thread only.
class ThemeManager
{
public:
    static QStringList styleNames();
    static QString activeStyleName();
    // Matches the name without regard to case; the active theme is left as it is. An unknown
    // name, or a theme whose data could not be read, keeps the look and shows an error box
    // naming it. True when the theme is (now) active.
    static bool trySetStyle(const QString& name);

    // The palette a theme applies ("Windows": the platform's own), or none for a name
    // without usable data.
    static std::optional<QPalette> stylePalette(const QString& name);
    // The style sheet a theme applies (empty for "Windows"), or none as above.
    static std::optional<QString> styleSheet(const QString& name);

    // Empty when the theme data was read completely; otherwise what was wrong, for the user.
    static QString dataError();
    // Reads the theme data from `path` instead of the built-in table from now on (tests).
    static void setDataFile(const QString& path);
};
