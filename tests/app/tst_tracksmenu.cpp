// The context menu's subtitle and audio submenus on the main window, and the subtitles as the
// user sees them: over the picture in the panel and in full screen, and never in captures or
// the hover preview. On a real X server (full screen).
#include "app/trackmenus.h"
#include "fixtures.h"
#include "windowtest.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QScreen>

using namespace media;

namespace {

// Light pixels in the lower part of a picture, where subtitles go (the fixtures are dark there).
int textIn(const QImage& image, QRect picture = {})
{
    if (picture.isEmpty())
        picture = image.rect();
    const QRect band(picture.left(), picture.top() + picture.height() * 6 / 10, picture.width(),
                     picture.height() * 4 / 10);
    int count = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    return count;
}

QWidget* videoWindow(MainWindow* w)
{
    return w->player().videoWidget();
}

int textShown(MainWindow* w)
{
    return textIn(videoWindow(w)->grab().toImage(), w->player().pictureRect());
}

// The menu as the user opens it.
QMenu* openedMenu(MainWindow* w, const char* name)
{
    Q_EMIT w->controls().contextMenu->aboutToShow();
    return w->controls().contextMenu->findChild<QMenu*>(QLatin1String(name));
}

QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* a : menu->actions())
        list << a->text();
    return list;
}

QString checked(const QMenu* menu)
{
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            return a->text();
    return {};
}

// Stopped on the frame at `seconds`.
void showAt(MainWindow* w, double seconds)
{
    w->stop();
    w->player().seek(seconds);
}

} // namespace

class TestTracksMenu : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    void menus_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("subtitles");
        QTest::addColumn<QString>("subtitleChecked");
        QTest::addColumn<QStringList>("audio");
        QTest::addColumn<QString>("audioChecked");
        QTest::newRow("tracks in the file") << "subs.mkv" << QStringList{"1: en", "2: ja (Japanese)", "なし"}
                                            << "2: ja (Japanese)" << QStringList{"1: en", "2: ja"} << "1: en";
        QTest::newRow("subtitle files beside it")
            << "sidecar.mp4" << QStringList{"sidecar.srt", "sidecar.ja.ass", "なし"} << "sidecar.srt"
            << QStringList{} << QString();
        QTest::newRow("no subtitles")
            << "clip720.mp4" << QStringList{"なし"} << "なし" << QStringList{"1"} << "1";
    }
    // The two submenus come after every item the menu had, which keep their order; each lists
    // its tracks with the current one checked.
    void menus()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, subtitles);
        QFETCH(QString, subtitleChecked);
        QFETCH(QStringList, audio);
        QFETCH(QString, audioChecked);
        auto w = m_fx->create({fixturePath(fixture)});
        QVERIFY(w->player().isOpen());

        QStringList items;
        for (const QAction* a : w->controls().contextMenu->actions())
            items << (a->menu() ? a->menu()->objectName() : a->objectName());
        QCOMPARE(items, (QStringList{"pmOpen", "pmPlay", "pmPause", "pmStop", "N3", "pmUehe", "pmSitahe",
                                     "pmSakujo", "pmAllClear", "N4", "pmSelectVMR", "pmSave", "N1", "pmFull",
                                     "pmAspectSel", "N2", "pmAbout", "N5", "pmenuSubtitles", "pmenuAudio",
                                     // The tools come after the tracks.
                                     "N6", "pmResume", "pmenuABRepeat", "pmenuChapters", "pmGoTo",
                                     "pmFrameNumber", "pmenuSync"}));
        QCOMPARE(w->controls().subtitlesMenu->title(), QStringLiteral("字幕"));
        QCOMPARE(w->controls().audioMenu->title(), QStringLiteral("音声"));

        // Tags arrive with the streams' first data.
        QTRY_COMPARE(captions(openedMenu(w.get(), "pmenuSubtitles")), subtitles);
        QTRY_COMPARE(captions(openedMenu(w.get(), "pmenuAudio")), audio);
        QCOMPARE(checked(w->controls().subtitlesMenu), subtitleChecked);
        QCOMPARE(checked(w->controls().audioMenu), audioChecked);
        QCOMPARE(w->controls().audioMenu->isEnabled(), !audio.isEmpty());
    }

    // A choice shows at once where the file is, holds (also in full screen) and ends with the
    // file; position and play state are kept.
    void choiceAppliesAtOnce()
    {
        const QString mkv = fixturePath("subs.mkv");
        auto w = m_fx->create({mkv});
        showAt(w.get(), 1.05);
        QTRY_VERIFY(textShown(w.get()) > 200);

        openedMenu(w.get(), "pmenuSubtitles");
        w->findChild<QAction*>("pmSubtitleNone")->trigger();
        QTRY_COMPARE(textShown(w.get()), 0);
        QVERIFY(!w->player().isPlaying());
        QVERIFY(std::abs(w->player().position() - 1.05) < 0.05);
        QVERIFY(checked(openedMenu(w.get(), "pmenuSubtitles")) == QStringLiteral("なし"));

        w->findChild<QAction*>("pmSubtitle1")->trigger();
        showAt(w.get(), 3.55);
        QTRY_VERIFY(textShown(w.get()) > 200);

        // In full screen the text is over the picture, at the picture's scale.
        w->controls().fullScreenAction->trigger();
        QWidget* v = videoWindow(w.get());
        QTRY_COMPARE(v->geometry(), w->screen()->geometry());
        QTRY_VERIFY(textShown(w.get()) > 800);
        w->leaveFullScreen();
        QTRY_VERIFY(!v->isWindow());

        // While playing, the audio choice keeps it playing.
        w->play();
        openedMenu(w.get(), "pmenuAudio");
        w->findChild<QAction*>("pmAudio2")->trigger();
        QVERIFY(w->player().isPlaying());
        QCOMPARE(checked(openedMenu(w.get(), "pmenuAudio")), QStringLiteral("2: ja"));

        // The next file starts with its own defaults.
        QVERIFY(w->player().open(mkv, w->controls().videoPanel, true));
        QTRY_COMPARE(checked(openedMenu(w.get(), "pmenuAudio")), QStringLiteral("1: en"));
        QTRY_COMPARE(checked(openedMenu(w.get(), "pmenuSubtitles")), QStringLiteral("2: ja (Japanese)"));
    }

    // The menus of a session alone, without a window: nothing open lists only なし, checked, and
    // leaves both menus off; each filling lists the file's tracks afresh (one group, no items of
    // the last filling) and a pick reaches the session.
    void menusFollowTheSessionAlone()
    {
        media::Player session;
        QMenu subtitles;
        QMenu audio;
        TrackMenus menus(session, &subtitles, &audio);
        menus.fill();
        QCOMPARE(captions(&subtitles), QStringList{QStringLiteral("なし")});
        QCOMPARE(checked(&subtitles), QStringLiteral("なし"));
        QVERIFY(!subtitles.isEnabled());
        QCOMPARE(captions(&audio), QStringList());
        QVERIFY(!audio.isEnabled());

        QWidget panel;
        panel.resize(320, 240);
        QVERIFY(session.open(fixturePath("subs.mkv"), &panel, true));
        const auto filled = [&] {
            menus.fill();
            return captions(&subtitles) + captions(&audio);
        };
        // Tags arrive with the streams' first data.
        QTRY_COMPARE(filled(), (QStringList{"1: en", "2: ja (Japanese)", "なし", "1: en", "2: ja"}));
        for (QMenu* menu : {&subtitles, &audio}) {
            QVERIFY(menu->isEnabled());
            QCOMPARE(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly).size(), 1);
        }
        QCOMPARE(checked(&subtitles), QStringLiteral("2: ja (Japanese)"));
        QCOMPARE(subtitles.actions().last()->objectName(), QStringLiteral("pmSubtitleNone"));

        subtitles.findChild<QAction*>("pmSubtitle1")->trigger();
        menus.fill();
        QCOMPARE(checked(&subtitles), QStringLiteral("1: en"));
        subtitles.findChild<QAction*>("pmSubtitleNone")->trigger();
        const auto tracks = session.tracks();
        QVERIFY(std::none_of(tracks.begin(), tracks.end(),
                             [](const TrackInfo& t) { return t.kind == TrackKind::Subtitle && t.selected; }));

        session.close();
        menus.fill();
        QCOMPARE(captions(&subtitles) + captions(&audio), QStringList{QStringLiteral("なし")});
        QVERIFY(!subtitles.isEnabled() && !audio.isEnabled());
    }

    void capturesHaveNoText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("VMR9") << 0;
        QTest::newRow("VMR7") << 1;
        QTest::newRow("VIDEO") << 2;
        QTest::newRow("MEDIA") << 3;
    }
    // Captures and the hover preview grab the file's frame: no subtitles in them, while the
    // panel shows the text.
    void capturesHaveNoText()
    {
        QFETCH(int, mode);
        const QString mkv = fixturePath("subs.mkv");
        auto w = m_fx->create({mkv});
        w->captureController().setMode(capture::Mode(mode));
        showAt(w.get(), 1.05);
        QTRY_VERIFY(textShown(w.get()) > 200);

        w->controls().captureAction->trigger();
        const CaptureWindow* form = w->captureController().captureWindow();
        QTRY_VERIFY(form->isVisible());
        const QImage captured = form->Image1->picture();
        QVERIFY(!captured.isNull());
        QVERIFY(std::abs(readBarcode(captured) - frameAt(1.05)) <= 1);
        QCOMPARE(textIn(captured), 0);

        HoverPreview* preview = w->captureController().preview();
        QVERIFY(w->captureController().previewFrame(mkv, 1.05));
        const QImage hovered = preview->Image2->picture();
        QVERIFY(std::abs(readBarcode(hovered) - frameAt(1.05)) <= 1);
        QCOMPARE(textIn(hovered), 0);
    }
};

QTEST_MAIN(TestTracksMenu)
#include "tst_tracksmenu.moc"
