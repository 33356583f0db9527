/*
 * Drives the theme list of the main window and follows a pick to the places it must reach: the
 * application's style sheet, the palettes of the main window and four others, the active name, the
 * settings and the ini file. What is stored is an index into the list, not a name, so one test
 * also starts from indexes the list does not have. The tests of storing close the window before
 * they read the file.
 */
#include "tst_themes.h"

#include "capture/capturewindow.h"
#include "capture/hoverpreview.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "settings/aboutbox.h"
#include "themes/themes.h"
#include "themetest.h"
#include "widgets/knob.h"

#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

namespace {

// The four other windows of the program, created as the entry creates them.
struct OtherWindows
{
    explicit OtherWindows(QWidget* main) : notice(main) {}
    CaptureWindow capture;
    AboutBox about;
    HoverPreview preview;
    StartupNotice notice;

    // The pointers are to members, so the list is good only while this object lives. The main
    // window is not among them; the caller adds it.
    QList<QWidget*> all() { return {&capture, &about, &preview, &notice}; }
};

QByteArray styleLine(int index)
{
    // The line end is part of the match: index 3 gives style=3 and a line break, which is not
    // found in a file that holds style=35.
    return "style=" + QByteArray::number(index) + "\r\n";
}

} // namespace

void TestThemes::init()
{
    m_fx = startThemeTest();
}

void TestThemes::cleanup()
{
    endThemeTest(m_fx);
}

void TestThemes::firstStartListsEveryTheme()
{
    auto w = m_fx->create();
    const QStringList items = WindowFixture::items(w->controls().styleList);
    QCOMPARE(items.size(), 35);
    QCOMPARE(items.first(), QStringLiteral("Windows"));
    QCOMPARE(w->controls().styleList->currentIndex(), 0);
    QCOMPARE(w->settings().style, 0);
    QCOMPARE(qApp->styleSheet(), *w->themes().styleSheet("Windows"));
    // Exactly the design's names, each once (the order after "Windows" is ours).
    QStringList own = items.mid(1);
    // Sorting hides the list's own order, so this test does not notice a reorder, though a stored
    // index would then mean another theme. The names expected below must stay in QString's sort
    // order, where Windows10 comes before Windows10 Blue.
    own.sort();
    const QStringList expected = {"Amakrits",
                                  "Amethyst Kamri",
                                  "Aqua Graphite",
                                  "Aqua Light Slate",
                                  "Auric",
                                  "Carbon",
                                  "Charcoal Dark Slate",
                                  "Cobalt XEMedia",
                                  "Cyan Dusk",
                                  "Cyan Night",
                                  "Emerald Light Slate",
                                  "Glow",
                                  "Golden Graphite",
                                  "Iceberg Classico",
                                  "Lavender Classico",
                                  "Light",
                                  "Luna",
                                  "Obsidian",
                                  "Onyx Blue",
                                  "Ruby Graphite",
                                  "Sapphire Kamri",
                                  "Silver",
                                  "Sky",
                                  "Slate Classico",
                                  "Smokey Quartz Kamri",
                                  "Tablet Dark",
                                  "Tablet Light",
                                  "Turquoise Gray",
                                  "Windows10",
                                  "Windows10 Blue",
                                  "Windows10 Dark",
                                  "Windows10 Green",
                                  "Windows10 Purple",
                                  "Windows10 SlateGray"};
    QCOMPARE(own, expected);
    QCOMPARE(w->themes().dataError(), QString());
}

void TestThemes::pickingAThemeRestylesEveryWindowAndIsStored_data()
{
    QTest::addColumn<QStringList>("picks");
    QTest::newRow("dark") << QStringList{"Windows10 Dark"};
    QTest::newRow("light") << QStringList{"Luna"};
    // Windows is current at the first start, so this row leaves it for Glow first; picking it at
    // once would change nothing.
    QTest::newRow("back to Windows") << QStringList{"Glow", "Windows"};
}

void TestThemes::pickingAThemeRestylesEveryWindowAndIsStored()
{
    QFETCH(QStringList, picks);
    // Kept outside the block, as it is needed once the first window is gone.
    int index = 0;
    {
        auto w = m_fx->create();
        // Declared after w, so these windows are destroyed before the main window that the notice
        // was built with.
        OtherWindows others(w.get());
        for (const QString& name : picks) {
            index = w->controls().styleList->findText(name);
            pick(w.get(), index);
            QCOMPARE(w->settings().style, index);
            QCOMPARE(w->themes().activeStyleName(), name);
            // The video goes on showing, so no box asks to select it again.
            QCOMPARE(messageBoxes().size(), 0);
        }
        // A copy to work on: the loop below overwrites its Window role for each window in turn.
        // The other roles stay the theme's, so the checks of the dial and the level bar can use
        // them after the loop.
        QPalette expected = *w->themes().stylePalette(picks.last());
        QCOMPARE(qApp->styleSheet(), *w->themes().styleSheet(picks.last()));
        for (QWidget* window : QList<QWidget*>{w.get()} + others.all()) {
            window->ensurePolished(); // as when it is shown
            // The capture window's face is white in the platform look; the preview's is the button colour.
            const QPalette theme = *w->themes().stylePalette(picks.last());
            // After a pick of Luna, for example, the capture window is expected in Luna's window
            // colour; it is white only when the last pick is Windows.
            QColor face = theme.color(QPalette::Window);
            if (window == &others.capture && picks.last() == "Windows")
                face = Qt::white;
            else if (window == &others.preview)
                face = theme.color(QPalette::Button);
            expected.setColor(QPalette::Window, face);
            for (const auto role :
                 {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::Highlight}) {
                // The sheet that recolours the capture window's white face sets its button face too.
                if (window == &others.capture && role == QPalette::Button)
                    continue;
                // The object name is put in front of both sides so that a failure tells which
                // window is wrong.
                const QString actual = window->objectName() + ' ' + window->palette().color(role).name();
                QCOMPARE(actual, window->objectName() + ' ' + expected.color(role).name());
            }
        }
        // The dials and level bars draw with the palette's button shades and selection colour.
        for (const auto role : {QPalette::Button, QPalette::Light, QPalette::Dark})
            QCOMPARE(w->controls().volumeDial->palette().color(role).name(), expected.color(role).name());
        QCOMPARE(w->controls().leftLevelBar->palette().color(QPalette::Highlight).name(),
                 expected.color(QPalette::Highlight).name());
        QVERIFY(w->close());
    }
    // The whole ini file is the failure message, so a wrong or lost index shows at once.
    QVERIFY2(WindowFixture::readFile(m_fx->iniPath()).contains(styleLine(index)),
             WindowFixture::readFile(m_fx->iniPath()).constData());

    // The next start opens in the stored look without a message.
    auto again = m_fx->create();
    QCOMPARE(again->controls().styleList->currentIndex(), index);
    QCOMPARE(again->themes().activeStyleName(), picks.last());
    QCOMPARE(again->palette().color(QPalette::Window),
             again->themes().stylePalette(picks.last())->color(QPalette::Window));
    QVERIFY(messageBoxes().isEmpty());
}

void TestThemes::pickingTheCurrentEntryDoesNothing()
{
    auto w = m_fx->create();
    const QColor before = w->palette().color(QPalette::Window);
    pick(w.get(), 0);
    QVERIFY(messageBoxes().isEmpty());
    QCOMPARE(w->palette().color(QPalette::Window), before);

    const int carbon = w->controls().styleList->findText(QStringLiteral("Carbon"));
    pick(w.get(), carbon);
    // Clears whatever the first pick of Carbon may have raised, so the check below sees only boxes
    // from the repeated pick.
    closeMessageBoxes();
    const QString sheet = qApp->styleSheet();
    pick(w.get(), carbon);
    QVERIFY(messageBoxes().isEmpty());
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(w->settings().style, carbon);
}

void TestThemes::storedIndexOutsideTheList_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("99") << 99;
    // The list has 35 entries, 0 to 34, so 35 is the first index with no theme.
    QTest::newRow("one past the end") << 35;
    QTest::newRow("negative") << -1;
}

void TestThemes::storedIndexOutsideTheList()
{
    QFETCH(int, stored);
    WindowFixture::writeFile(m_fx->iniPath(), "[form]\r\n" + styleLine(stored) + "[keikoku]\r\nOnOff=0\r\n");
    {
        ModalWatcher watcher(QMessageBox::Close);
        auto w = m_fx->create();
        // No entry means no name to report, so the quotes in the message are empty. Comparing the
        // whole list also proves that just one box appeared.
        QCOMPARE(watcher.texts, QStringList{QStringLiteral("スタイル「」が見つかりません。")});
        QCOMPARE(watcher.captions, QStringList{QStringLiteral("Kinovue")});
        QCOMPARE(w->controls().styleList->currentIndex(), -1);
        // The unusable index is kept, not reset to 0: the list shows no selection and the look is
        // Windows, yet the settings and, after the close, the file still hold the stored number.
        QCOMPARE(w->settings().style, stored);
        QCOMPARE(w->themes().activeStyleName(), QStringLiteral("Windows"));
        QCOMPARE(qApp->styleSheet(), *w->themes().styleSheet("Windows"));
        QVERIFY(messageBoxes().isEmpty());
        QVERIFY(w->close());
    }
    QVERIFY(WindowFixture::readFile(m_fx->iniPath()).contains(styleLine(stored)));

    // Until the user picks a theme; then the pick is stored.
    ModalWatcher watcher(QMessageBox::Close);
    // The file still holds the bad index, so this start brings the message again and needs the
    // watcher above.
    auto w = m_fx->create();
    pick(w.get(), 4);
    QCOMPARE(w->settings().style, 4);
    QVERIFY(w->close());
    QVERIFY(WindowFixture::readFile(m_fx->iniPath()).contains(styleLine(4)));
}

void TestThemes::unknownNameKeepsTheLook()
{
    ThemeManager themes;
    // Starting from Carbon rather than the platform look shows that a failed change keeps the
    // current theme and does not fall back to Windows.
    QVERIFY(themes.trySetStyle(QStringLiteral("Carbon")));
    const QString sheet = qApp->styleSheet();
    const QColor window = QApplication::palette().color(QPalette::Window);
    {
        ModalWatcher watcher(QMessageBox::Close);
        QVERIFY(!themes.trySetStyle(QStringLiteral("Carbon Fibre")));
        QCOMPARE(watcher.texts, QStringList{QStringLiteral("スタイル「Carbon Fibre」が見つかりません。")});
    }
    QCOMPARE(themes.activeStyleName(), QStringLiteral("Carbon"));
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    // Names match without regard to case; the list's spelling becomes the active name.
    QVERIFY(themes.trySetStyle(QStringLiteral("windows10 DARK")));
    QCOMPARE(themes.activeStyleName(), QStringLiteral("Windows10 Dark"));
}

void TestThemes::videoAndDropSurviveAChange()
{
    auto w = m_fx->create({fixturePath("clip720.mp4")});
    w->stop();
    // Frames arrive while the event loop runs, so the shown frame is polled for, not read once.
    QTRY_COMPARE(shownFrame(w.get()), 0);
    // Kept to compare addresses after the change: the theme must not replace the video's widget.
    const QWidget* videoWindow = w->player().videoWidget();

    pick(w.get(), w->controls().styleList->findText(QStringLiteral("Windows10 Dark")));
    QCOMPARE(w->player().videoWidget(), videoWindow);
    QTRY_COMPARE(shownFrame(w.get()), 0);
    QCOMPARE(messageBoxes().size(), 0);
    // Where no picture covers the panel, its text tells how to get one, not to select it again.
    QCOMPARE(w->controls().videoPanel->text(),
             QStringLiteral("メディアファイルを開くか、ここにドロップしてください。"));

    // The renewed drop target takes files as before.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fixturePath("clip_b.mp4"))});
    const QPoint at = w->controls().videoPanel->rect().center();
    // The events only point to the data, which has to outlive both. The enter comes first, as in a
    // real drag, where a widget that refuses it gets no drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->controls().videoPanel, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->controls().videoPanel, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
    // The dropped file joins the one already open, in second place, instead of replacing it.
    QCOMPARE(WindowFixture::items(w->controls().playlistBox),
             (QStringList{fixturePath("clip720.mp4"), fixturePath("clip_b.mp4")}));
}

void TestThemes::rapidChangesEndInTheLastPick()
{
    auto w = m_fx->create();
    // Starts at 1 because 0 is already current, so each pick is a real change; the loop ends on
    // the last entry, which makes the pick of 7 below a change too.
    for (int i = 1; i < w->controls().styleList->count(); ++i)
        pick(w.get(), i);
    pick(w.get(), 7);
    const QString name = w->controls().styleList->itemText(7);
    QCOMPARE(w->themes().activeStyleName(), name);
    QCOMPARE(w->settings().style, 7);
    QCOMPARE(qApp->styleSheet(), *w->themes().styleSheet(name));
    QCOMPARE(w->palette().color(QPalette::Window), w->themes().stylePalette(name)->color(QPalette::Window));
    // No message box, however many changes came.
    QCOMPARE(messageBoxes().size(), 0);
}
