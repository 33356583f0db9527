/*
 * Tests the theme table from two sides: the contrast of text against its background in every
 * listed style, and how a window starts and switches themes when the table is damaged or absent.
 * Qt Test runs init and cleanup around each data row, so each row gets its own fixture. The damage
 * rows set up the file before the window is created, then pick a broken theme and, where one is
 * left, a working one.
 */
#include "tst_themedata.h"

#include "modalwatcher.h"
#include "themes/themedata.h"
#include "themes/themes.h"
#include "themetest.h"

void TestThemeData::init()
{
    m_fx = startThemeTest();
}

void TestThemeData::cleanup()
{
    endThemeTest(m_fx);
}

void TestThemeData::everyThemeHasReadableText_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : ThemeManager::styleNames())
        QTest::newRow(name.toUtf8()) << name;
}

void TestThemeData::everyThemeHasReadableText()
{
    QFETCH(QString, name);
    ThemeManager themes;
    const std::optional<QPalette> palette = themes.stylePalette(name);
    QVERIFY2(palette, "no palette");
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
    };
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [fg, bg] : pairs) {
            const double ratio = contrastRatio(palette->color(group, fg), palette->color(group, bg));
            // The chained arg calls fill the lowest places left: the group goes to %1, the two
            // colour names to %2 and %3, and the ratio, with two decimals, to %4.
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                    .arg(int(group))
                                    .arg(palette->color(group, fg).name(), palette->color(group, bg).name())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }
    // The tool bar and status bars draw their text over every stop of their gradient.
    const ThemeTable table = parseThemeTable(builtInJson());
    // A style without an entry in the table has no bar colours here, so its test ends after the
    // palette check.
    const auto it = table.themes.find(name);
    if (it == table.themes.end())
        return;
    for (const QColor& stop : barStops(it->second)) {
        const double ratio = contrastRatio(it->second.barText, stop);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("bar text %1 on %2: %3:1")
                                              .arg(it->second.barText.name(), stop.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
}

void TestThemeData::damagedThemeData_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("says");
    QTest::newRow("not JSON") << QByteArray("{\"themes\": [ {\"name\": ") << "Carbon" << QString() << "JSON";
    QByteArray badColour = builtInJson();
    // X is no hex digit, so this one colour cannot be read. The pattern must match the built-in
    // text exactly, spaces included; without a match nothing is replaced and the row would test an
    // undamaged table.
    badColour.replace("\"highlight\": \"#2F6DB5\"", "\"highlight\": \"#2F6DBX\"");
    QTest::newRow("bad colour") << badColour << "Carbon"
                                << "Luna"
                                << "「Carbon」の highlight";
    QByteArray missingEntry = builtInJson();
    missingEntry.replace("\"name\": \"Sky\"", "\"name\": \"Skye\"");
    QTest::newRow("missing entry") << missingEntry << "Sky"
                                   << "Obsidian"
                                   << "「Sky」の項目";
    // A null array, unlike an empty one, makes the test skip the writing and name a file that does
    // not exist.
    QTest::newRow("missing file") << QByteArray() << "Luna" << QString() << "themes-missing.json";
}

void TestThemeData::damagedThemeData()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, broken);
    QFETCH(QString, working);
    QFETCH(QString, says);
    const QString path = m_fx->dir() + (json.isNull() ? "themes-missing.json" : "themes.json");
    if (!json.isNull())
        WindowFixture::writeFile(path, json);
    m_fx->setThemeData(path);

    // The message comes up while create runs, so the watcher has to be in place before it.
    ModalWatcher watcher(QMessageBox::Close);
    auto w = m_fx->create();
    // The program starts, in the platform look, and says what is wrong with which file.
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(path) && watcher.texts.first().contains(says),
             qPrintable(watcher.texts.first()));
    // The list does not depend on the damaged file: it is full even when there is none.
    QCOMPARE(w->controls().styleList->count(), 35);
    QCOMPARE(w->controls().styleList->currentIndex(), 0);
    QCOMPARE(qApp->styleSheet(), *w->themes().styleSheet("Windows"));

    const QColor platformWindow = QApplication::palette().color(QPalette::Window);
    pick(w.get(), w->controls().styleList->findText(broken));
    // The texts add up: one from the start and one from this failed pick. The count is still two
    // after the working pick, which shows that it raised no message.
    QCOMPARE(watcher.texts.size(), 2);
    QVERIFY2(watcher.texts.last().contains(QStringLiteral("「%1」").arg(broken)),
             qPrintable(watcher.texts.last()));
    QCOMPARE(w->themes().activeStyleName(), QStringLiteral("Windows"));
    QCOMPARE(w->palette().color(QPalette::Window), platformWindow);
    if (!working.isEmpty()) {
        pick(w.get(), w->controls().styleList->findText(working));
        QCOMPARE(w->themes().activeStyleName(), working);
        QCOMPARE(watcher.texts.size(), 2);
    }
}
