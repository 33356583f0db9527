#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct ThemeData;

// The window themes: the platform look "Windows" first, then the program's own themes in
// their fixed registration order, so that a stored index means the same theme every run.
// A theme is a palette and a style sheet on Fusion, applied to the whole application; no
// window is re-created, so a playing video goes on showing. UI thread only.
class ThemeManager
{
public:
    // `dataFile`: the theme table to read; empty for the built-in one.
    explicit ThemeManager(const QString& dataFile = {});
    // Gives the application back the look it had before this manager's first theme.
    ~ThemeManager();
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    static QStringList styleNames();
    QString activeStyleName();
    // Matches the name without regard to case; the active theme is left as it is. An unknown
    // name, or a theme whose data could not be read, keeps the look and shows an error box
    // naming it. True when the theme is (now) active.
    bool trySetStyle(const QString& name);

    // The palette a theme applies ("Windows": the platform's own), or none for a name
    // without usable data.
    std::optional<QPalette> stylePalette(const QString& name);
    // The style sheet a theme applies (empty for "Windows"), or none as above.
    std::optional<QString> styleSheet(const QString& name);

    // Empty when the theme data was read completely; otherwise what was wrong, for the user.
    QString dataError();

private:
    struct State;
    void takePlatformLook();
    State& loaded();
    const ThemeData* findTheme(const QString& name);
    void applyPlatformLook();

    std::unique_ptr<State> m_state;
};
