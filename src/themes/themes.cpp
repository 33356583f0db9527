/*
 * Switches the application between the look it started with and the program's own themes. A
 * requested name is first brought to the list's spelling, then looked up in a table read from JSON
 * on first need, and the theme found there is turned into a palette and a style sheet over the
 * Fusion style. The state object holds the table, the sheet template, the active name and the
 * starting look. That look must be captured before the first theme is set, or there would be
 * nothing to go back to.
 */
#include "themes/themes.h"

#include "platform/system/fileerror.h"
#include "themes/themedata.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

namespace {

const QString PlatformLook = QStringLiteral("Windows");
const QString BuiltInData = QStringLiteral(":/themes/themes.json");
const QString SheetFile = QStringLiteral(":/themes/theme.qss");
// Holds a comment and no rules, so it is a non-empty sheet that styles nothing.
const QString PlatformSheet = QStringLiteral("/* the platform look */");

// The program's own themes in list order. The settings store a position in this list, so
// new themes go at the end and none is ever moved.
const QStringList OwnThemes = {
    QStringLiteral("Windows10"),
    QStringLiteral("Windows10 Blue"),
    QStringLiteral("Windows10 Dark"),
    QStringLiteral("Windows10 Green"),
    QStringLiteral("Windows10 Purple"),
    QStringLiteral("Windows10 SlateGray"),
    QStringLiteral("Light"),
    QStringLiteral("Tablet Light"),
    QStringLiteral("Tablet Dark"),
    QStringLiteral("Luna"),
    QStringLiteral("Silver"),
    QStringLiteral("Sky"),
    QStringLiteral("Iceberg Classico"),
    QStringLiteral("Lavender Classico"),
    QStringLiteral("Slate Classico"),
    QStringLiteral("Aqua Light Slate"),
    QStringLiteral("Emerald Light Slate"),
    QStringLiteral("Turquoise Gray"),
    QStringLiteral("Aqua Graphite"),
    QStringLiteral("Golden Graphite"),
    QStringLiteral("Ruby Graphite"),
    QStringLiteral("Amethyst Kamri"),
    QStringLiteral("Sapphire Kamri"),
    QStringLiteral("Smokey Quartz Kamri"),
    QStringLiteral("Carbon"),
    QStringLiteral("Charcoal Dark Slate"),
    QStringLiteral("Obsidian"),
    QStringLiteral("Onyx Blue"),
    QStringLiteral("Cobalt XEMedia"),
    QStringLiteral("Cyan Dusk"),
    QStringLiteral("Cyan Night"),
    QStringLiteral("Glow"),
    QStringLiteral("Auric"),
    QStringLiteral("Amakrits"),
};

// QFile opens ":/" resource paths like files on disk, so the built-in table and a data file given
// by path are read the same way.
sys::FileResult<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sys::fileFailure(sys::FileErrorKind::CannotRead, file.errorString());
    return file.readAll();
}

// The list's spelling of a name given in any case; empty for an unknown name.
QString knownName(const QString& name)
{
    // The table is searched with exact case, so "luna" has to become "Luna" before findTheme()
    // sees it.
    for (const QString& known : ThemeManager::styleNames()) {
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    }
    return {};
}

void showStyleError(const QString& text)
{
    reportError(text, /*closeButton=*/true);
}

// Setting a style makes Qt polish the widgets again, so a style already in use is left alone.
void applyStyle(const QString& styleName)
{
    if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(styleName);
}

} // namespace

struct ThemeManager::State
{
    QString dataFile;
    bool loaded = false;
    ThemeTable table;
    QString sheetTemplate;
    // Changes only after a switch has gone through. Any name but PlatformLook therefore means that
    // the starting look was captured, which the destructor relies on.
    QString active = PlatformLook;
    // The look the application had before this manager's first theme.
    bool platformTaken = false;
    QString platformStyle;
    QPalette platformPalette;
};

ThemeManager::ThemeManager(const QString& dataFile) : m_state(std::make_unique<State>())
{
    m_state->dataFile = dataFile.isEmpty() ? BuiltInData : dataFile;
}

ThemeManager::~ThemeManager()
{
    if (m_state->active != PlatformLook)
        applyPlatformLook();
}

// Captures the starting style and palette once; a later call would find a theme's colours in their
// place. The stored palette is the adjusted one, so going back to the platform look keeps the
// readable selection colour.
void ThemeManager::takePlatformLook()
{
    State& s = *m_state;
    if (s.platformTaken)
        return;
    s.platformTaken = true;
    s.platformStyle = QApplication::style()->name();
    s.platformPalette = QApplication::palette();
    // Fusion's own selection blue carries white text at 3.7:1; darken it until it reads.
    QColor highlight = s.platformPalette.color(QPalette::Active, QPalette::Highlight);
    const QColor selected = s.platformPalette.color(QPalette::Active, QPalette::HighlightedText);
    const bool darken = selected.lightnessF() > 0.5;
    // Each darker(108) step divides the colour's HSV value by 1.08, so twenty steps leave about
    // 21% of it. The limit ends the loop for colours that never reach 4.5, such as black, which
    // lighter() cannot change.
    for (int i = 0; i < 20 && contrastRatio(highlight, selected) < 4.5; ++i)
        highlight = darken ? highlight.darker(108) : highlight.lighter(108);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        s.platformPalette.setColor(group, QPalette::Highlight, highlight);
    if (s.active == PlatformLook)
        QApplication::setPalette(s.platformPalette);
}

void ThemeManager::applyPlatformLook()
{
    applyStyle(m_state->platformStyle);
    QApplication::setPalette(m_state->platformPalette);
    // A style sheet gives each widget a fixed copy of the palette it found, and removing
    // the sheet would leave those copies behind; a sheet without rules renews them.
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(PlatformSheet);
}

// Reads the data once; a damaged file leaves the themes it could not read without data.
ThemeManager::State& ThemeManager::loaded()
{
    State& s = *m_state;
    if (s.loaded)
        return s;
    // Set before reading, so a failed read is not tried again and its error stays for dataError().
    s.loaded = true;
    const sys::FileResult<QByteArray> json = readFile(s.dataFile);
    s.table = json ? parseThemeTable(*json) : ThemeTable{{}, json.error().reason};
    QStringList problems;
    if (!s.table.error.isEmpty())
        problems << s.table.error;
    // When the table gave an error and no themes at all, that error says enough, and listing every
    // theme as missing would only bury it.
    if (s.table.error.isEmpty() || !s.table.themes.empty()) {
        for (const QString& name : OwnThemes) {
            if (s.table.themes.find(name) == s.table.themes.end())
                problems << QStringLiteral("「%1」の項目がありません").arg(name);
        }
    }
    const sys::FileResult<QByteArray> sheet = readFile(SheetFile);
    s.sheetTemplate = sheet ? QString::fromUtf8(*sheet) : QString();
    if (!sheet) {
        problems << QStringLiteral("%1: %2").arg(SheetFile, sheet.error().reason);
        // Without the template a theme would get its palette but no sheet. With the table emptied,
        // findTheme() finds nothing and the themes are refused instead.
        s.table.themes.clear();
    }
    if (!problems.isEmpty())
        s.table.error = QStringLiteral("テーマデータ %1 を正しく読めませんでした。"
                                       "読めなかったスタイルは、選んでも外観が変わりません。\n%2")
                            .arg(s.dataFile, problems.join(QLatin1Char('\n')));
    return s;
}

// The pointer leads into the table, which does not change after the first load, so it holds as
// long as the manager lives.
const ThemeData* ThemeManager::findTheme(const QString& name)
{
    const auto& themes = loaded().table.themes;
    const auto it = themes.find(name);
    return it == themes.end() ? nullptr : &it->second;
}

QStringList ThemeManager::styleNames()
{
    return QStringList{PlatformLook} + OwnThemes;
}

// The first call also captures the platform look, which sets the application's palette.
QString ThemeManager::activeStyleName()
{
    takePlatformLook();
    return m_state->active;
}

// Returns true when the named look is active at the end. A known theme without data gives false,
// just as an unknown name does.
bool ThemeManager::trySetStyle(const QString& name)
{
    const QString known = knownName(name);
    if (known.isEmpty()) {
        showStyleError(QStringLiteral("スタイル「%1」が見つかりません。").arg(name));
        return false;
    }
    State& s = *m_state;
    if (known == s.active)
        return true;
    takePlatformLook();
    if (known == PlatformLook) {
        applyPlatformLook();
    } else {
        // Looked up before anything is changed, so a theme without data leaves the present look
        // whole.
        const ThemeData* theme = findTheme(known);
        if (!theme) {
            showStyleError(
                QStringLiteral("スタイル「%1」のデータを読めないため、外観は変わりません。").arg(known));
            return false;
        }
        // The order matters: Fusion draws from the palette, and the sheet goes last because
        // widgets copy the palette it finds.
        applyStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(themePalette(*theme));
        qApp->setStyleSheet(themeStyleSheet(*theme, s.sheetTemplate));
    }
    s.active = known;
    return true;
}

// Gives a look's palette without switching to it. For the platform look this is the captured
// palette, not the one now in use.
std::optional<QPalette> ThemeManager::stylePalette(const QString& name)
{
    const QString known = knownName(name);
    if (known == PlatformLook) {
        takePlatformLook();
        return m_state->platformPalette;
    }
    const ThemeData* theme = known.isEmpty() ? nullptr : findTheme(known);
    if (!theme)
        return std::nullopt;
    return themePalette(*theme);
}

std::optional<QString> ThemeManager::styleSheet(const QString& name)
{
    const QString known = knownName(name);
    // Matches what applyPlatformLook() leaves behind: no sheet if none was set, otherwise the one
    // without rules.
    if (known == PlatformLook)
        return qApp->styleSheet().isEmpty() ? QString() : PlatformSheet;
    const ThemeData* theme = known.isEmpty() ? nullptr : findTheme(known);
    if (!theme)
        return std::nullopt;
    return themeStyleSheet(*theme, loaded().sheetTemplate);
}

// Reads the data if nothing has yet, so a damaged table can be reported before a theme is chosen.
QString ThemeManager::dataError()
{
    return loaded().table.error;
}
