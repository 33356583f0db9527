/*
 * Holds the fixed list of theme names and remembers which one is active. trySetStyle looks a name
 * up in that list and stores the match, and activeStyleName returns what was stored last. The
 * active name is shared by the whole process and starts as "Windows".
 */
#include "settings/themes.h"

#include "app/dialogs.h"

namespace {

// Returns a reference so that trySetStyle can assign through it. The static is created on first
// use, so it does not depend on the initialisation order of other files.
QString& active()
{
    static QString name = QStringLiteral("Windows");
    return name;
}

} // namespace

// The position in this list is the theme's index, so inserting or reordering names changes what a
// stored index means.
QStringList ThemeManager::styleNames()
{
    return {QStringLiteral("Windows"),
            QStringLiteral("Amakrits"),
            QStringLiteral("Amethyst Kamri"),
            QStringLiteral("Aqua Graphite"),
            QStringLiteral("Aqua Light Slate"),
            QStringLiteral("Auric"),
            QStringLiteral("Carbon"),
            QStringLiteral("Charcoal Dark Slate"),
            QStringLiteral("Cobalt XEMedia"),
            QStringLiteral("Cyan Dusk"),
            QStringLiteral("Cyan Night"),
            QStringLiteral("Emerald Light Slate"),
            QStringLiteral("Glow"),
            QStringLiteral("Golden Graphite"),
            QStringLiteral("Iceberg Classico"),
            QStringLiteral("Lavender Classico"),
            QStringLiteral("Light"),
            QStringLiteral("Luna"),
            QStringLiteral("Obsidian"),
            QStringLiteral("Onyx Blue"),
            QStringLiteral("Ruby Graphite"),
            QStringLiteral("Sapphire Kamri"),
            QStringLiteral("Silver"),
            QStringLiteral("Sky"),
            QStringLiteral("Slate Classico"),
            QStringLiteral("Smokey Quartz Kamri"),
            QStringLiteral("Tablet Dark"),
            QStringLiteral("Tablet Light"),
            QStringLiteral("Turquoise Gray"),
            QStringLiteral("Windows10"),
            QStringLiteral("Windows10 Blue"),
            QStringLiteral("Windows10 Dark"),
            QStringLiteral("Windows10 Green"),
            QStringLiteral("Windows10 Purple"),
            QStringLiteral("Windows10 SlateGray")};
}

QString ThemeManager::activeStyleName()
{
    return active();
}

bool ThemeManager::trySetStyle(const QString& name)
{
    for (const QString& known : styleNames()) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            // Stores the list's spelling, not the caller's: "glow" becomes "Glow", which a search
            // through styleNames will find.
            active() = known;
            return true;
        }
    }
    // An empty name matches nothing and ends here too.
    reportError(QStringLiteral("スタイル '%1' が見つかりません。").arg(name));
    return false;
}
