#pragma once

#include <QString>
#include <QStringList>

// The window themes: the platform look "Windows" first, then the program's own themes in
// their fixed registration order, so that a stored index means the same theme every run.
class ThemeManager
{
public:
    static QStringList styleNames();
    static QString activeStyleName();
    // Matches the name without regard to case; the active theme is left as it is. An unknown
    // name keeps the look and shows an error naming it. True when the name is known.
    static bool trySetStyle(const QString& name);
};
