// The main window on real pipelines: start-up, opening files, the list and settings files.
#include "app/handover.h"
#include "app/mainwindow.h"
#include "barcode.h"
#include "fixtures.h"
#include "modalwatcher.h"
#include "settings/startupnotice.h"
#include "widgets/knob.h"
#include "widgets/videopanel.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// Drives whole MainWindow objects, with real files and playback, and checks what shows in the
// controls, the player's state and the files on disk. Each test gets a fresh folder from init(),
// writes its settings or list file there if it needs one, and then calls create(), in this order
// because the window reads these files when it is made. Entries go from the list file, the
// arguments or addToPlaylist() into the list box and from there to the player, and the status
// fields and title follow. Message boxes would hold up an unattended run, so a ModalWatcher is set
// up before a step that raises one.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // A folder that starts empty, as on a first start: no settings file, so the notice shows.
    std::unique_ptr<WindowFixture> m_fx;
    // Turns the start-up notice off through the settings file. It has to run before create(); a
    // window that already exists has read its settings.
    void quietNotice() { writeFile(m_fx->iniPath(), "[keikoku]\r\nOnOff=0\r\n"); }
    std::unique_ptr<MainWindow> create(const QStringList& args = {}) { return m_fx->create(args, false); }

private Q_SLOTS:
    // Qt Test calls this before each test and before each row of a table, so no settings or list
    // file carries over from one to the next.
    void init() { m_fx = std::make_unique<WindowFixture>(false); }

    void firstStartWithNothing()
    {
        auto w = create();
        QCOMPARE(w->controls().playlistBox->count(), 0);
        QCOMPARE(w->controls().playlistBox->currentIndex(), -1);
        QCOMPARE(w->player().state(), media::PlayerState::Closed);
        QVERIFY(w->controls().keepAspectAction->isChecked());
        QVERIFY(w->controls().keepAspectButton->isChecked());
        QCOMPARE(w->controls().captureModeButton->text(), QStringLiteral("VMR9"));
        // The button's text and the controller's mode are checked apart, as either could be right
        // without the other.
        QCOMPARE(w->captureController().mode(), capture::Mode::Vmr9);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->statusText(i), QString());
        QCOMPARE(w->controls().rateDial->Position(), 10);
        QCOMPARE(w->controls().volumeDial->Position(), 50);
        QVERIFY(w->settings().showNotice);
        QVERIFY(!w->player().isOpen());
        // Transport without a graph does nothing.
        w->play();
        QVERIFY(!w->player().isPlaying());
        // Making a window must not write a list file. It appears later, on a change of the list or
        // on closing.
        QVERIFY(!QFile::exists(m_fx->listPath()));
    }

    // Nothing open and nothing playing: no widget may repaint by itself (an animated busy
    // indicator on the empty seek bar once kept the whole window repainting).
    void idleWindowDoesNotRepaint()
    {
        quietNotice();
        auto w = create();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Lets the repaints that follow showing the window run out, so that they are not counted
        // as idle ones.
        QTest::qWait(300);
        // A local class may not use Q_OBJECT, and this one needs no moc: it just overrides a
        // virtual function and has no signals or slots.
        struct PaintCounter : QObject
        {
            QStringList painted;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    painted << o->objectName();
                // False passes the event on. True would swallow the paints and change the very
                // behaviour being watched.
                return false;
            }
        } counter;
        // A filter on the application object sees the events of all widgets, so child widgets need
        // no filter of their own.
        qApp->installEventFilter(&counter);
        QTest::qWait(1000);
        qApp->removeEventFilter(&counter);
        // The names of the widgets that painted become the failure message and show where to look.
        QVERIFY2(counter.painted.isEmpty(), qPrintable(counter.painted.join(u' ')));
    }

    void defaultPlacementAndSettingsWrittenInOrder()
    {
        auto w = create(); // no notice window: the test stays unattended
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The position and size the window takes without a settings file, as QRect orders them:
        // left, top, width, height. The file compared below has top before left and height before
        // width.
        QCOMPARE(w->outerBounds(), QRect(10, 10, 750, 500));
        QVERIFY(w->close());
        // Compared byte for byte, so the order of sections and keys and the CR LF line ends are
        // all part of what is kept.
        QCOMPARE(readFile(m_fx->iniPath()),
                 QByteArray("[form]\r\ntop=10\r\nleft=10\r\nheight=500\r\nwidth=750\r\nstyle=0\r\n"
                            "[video]\r\nsokudoVar=10\r\nonryoVar=50\r\n[keikoku]\r\nOnOff=1\r\n"));
        // The close request also wrote the (empty) list.
        QVERIFY(QFile::exists(m_fx->listPath()));
    }

    void noticeCheckedIsStored()
    {
        auto w = create();
        // Declared after the window, so it is destroyed first and leaves its parent's list of
        // children. The other way round, the window would delete its child and the unique_ptr
        // would delete it again.
        auto dialog = std::make_unique<StartupNotice>(w.get());
        w->setStartupNotice(dialog.get());
        QVERIFY(w->settings().showNotice);
        // The notice runs its own modal loop, so it is answered from a timer.
        int lines = 0;
        bool survivedEscape = false;
        QTimer answer;
        // Polls until the dialog is up, then stops itself before acting, as the key and the click
        // may run events in which the timer could fire again. Results are stored in variables and
        // checked outside, because a QVERIFY in the lambda would leave the lambda and not the
        // test.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (!dialog->isVisible())
                return;
            answer.stop();
            lines = dialog->Memo2->toPlainText().split('\n').size();
            // Escape must not close the notice; the state is noted at once, before the button
            // closes it properly.
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            survivedEscape = dialog->isVisible();
            dialog->CheckBox1->setChecked(true);
            dialog->OKBtn->click();
        });
        answer.start(10);
        w->show();
        // Both conditions are needed: the dialog is also invisible before it first opens, and a
        // stopped timer alone does not show that the click has closed it.
        QTRY_VERIFY(!answer.isActive() && !dialog->isVisible());
        QCOMPARE(lines, 6);
        QVERIFY(survivedEscape);
        QVERIFY(!w->settings().showNotice);
        QVERIFY(w->close());
        QVERIFY(readFile(m_fx->iniPath()).contains("OnOff=0\r\n"));
    }

    void settingsReadBack_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("rateDial");
        QTest::addColumn<int>("rateSetting");
        QTest::addColumn<bool>("notice");
        QTest::newRow("stored values")
            << QByteArray("[video]\nsokudoVar=25\nonryoVar=70\n[keikoku]\nOnOff=0\n") << 25 << 25 << false;
        // The dial stops at its end, 50, while the setting keeps the 99 it was read with. For
        // OnOff any number but 0 counts as on, as 5 does here.
        QTest::newRow("rate above range")
            << QByteArray("[video]\nsokudoVar=99\n[keikoku]\nOnOff=5\n") << 50 << 99 << true;
        // Text that is no number falls back to the defaults, 10 and on, the values of a first
        // start.
        QTest::newRow("junk values") << QByteArray("[video]\nsokudoVar=abc\n[keikoku]\nOnOff=abc\n") << 10
                                     << 10 << true;
        // Both hex spellings are read: 0x14 is 20, and $0 is 0, which turns the notice off.
        QTest::newRow("hex") << QByteArray("[video]\nsokudoVar=0x14\n[keikoku]\nOnOff=$0\n") << 20 << 20
                             << false;
    }
    void settingsReadBack()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, rateDial);
        QFETCH(int, rateSetting);
        QFETCH(bool, notice);
        writeFile(m_fx->iniPath(), ini);
        auto w = create();
        QCOMPARE(w->controls().rateDial->Position(), rateDial);
        // Until a file is opened the dial's change reaches nothing, so the read value stays.
        QCOMPARE(w->settings().rate, rateSetting);
        QCOMPARE(w->settings().showNotice, notice);
    }

    void threeEntryListPlaysTheThird()
    {
        quietNotice();
        const QStringList entries{fixturePath("clip_b.mp4"), fixturePath("audio.m4a"),
                                  fixturePath("clip720.mp4")};
        // Written before the window is made, in the same form the window itself writes, so the
        // comparison at the end can use the same helper.
        writeFile(m_fx->listPath(), WindowFixture::listBytes(entries));
        auto w = create();
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), entries);
        // The last entry of a stored list becomes the current one and starts by itself.
        QCOMPARE(w->controls().playlistBox->currentIndex(), 2);
        QVERIFY(w->player().state() != media::PlayerState::Closed);
        QCOMPARE(w->player().path(), entries[2]);
        QCOMPARE(w->player().state(), media::PlayerState::Playing);
        QVERIFY(w->player().isPlaying());
        QVERIFY(w->player().isOpen());
        QCOMPARE(w->statusText(0), QStringLiteral("1280×720"));
        QCOMPARE(w->statusText(2), QStringLiteral("clip720.mp4"));
        QCOMPARE(w->windowTitle(), QFileInfo(entries[2]).absolutePath());
        QCOMPARE(w->controls().seekSlider->maximum(), 4);
        QCOMPARE(w->controls().seekProgressBar->maximum(), 4);
        // The list was only read: the file is unchanged.
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes(entries));
    }

    void argumentsAreAppendedAndTheLastPlays()
    {
        quietNotice();
        writeFile(m_fx->listPath(), WindowFixture::listBytes({fixturePath("clip_b.mp4")}));
        const QStringList args{fixturePath("audio.m4a"), fixturePath("clip720.mp4")};
        auto w = create(args);
        const QStringList expected{fixturePath("clip_b.mp4"), args[0], args[1]};
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), expected);
        QCOMPARE(w->controls().playlistBox->currentIndex(), 2);
        QCOMPARE(w->player().path(), args[1]);
        // Unlike a start that just reads the list, appended arguments are saved at once, without
        // waiting for the window to close.
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes(expected));
    }

    void audioOnlyFileLeavesSizeEmpty()
    {
        quietNotice();
        auto w = create({fixturePath("audio.m4a")});
        QVERIFY(w->player().isOpen());
        // The size field stays empty for sound alone; it does not show a size of 0×0.
        QCOMPARE(w->statusText(0), QString());
        QCOMPARE(w->statusText(2), QStringLiteral("audio.m4a"));
        QCOMPARE(w->controls().seekSlider->maximum(), 3);
        // No stream reached the picture.
        QVERIFY(!w->player().hasPicture());
        QCOMPARE(w->player().videoSize(), QSize(0, 0));
    }

    void coverInThePanel_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("cover");
        QTest::newRow("MP3 with a picture") << fixturePath("cover.mp3") << true;
        QTest::newRow("WAV without one") << fixturePath("tone.wav") << false;
    }

    // A sound file's cover fills the panel's height (or width), centred, and follows its size; a
    // file without one leaves the panel as it is without a file, and so does the next file.
    void coverInThePanel()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, cover);
        quietNotice();
        auto w = create({fixture});
        w->resize(640, 480);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        VideoPanel* panel = w->controls().videoPanel;
        // Some tolerance per channel, since decoding and scaling the picture can shift its colours
        // slightly.
        const auto isMagenta = [](QColor c) { return c.red() > 240 && c.green() < 16 && c.blue() > 240; };
        if (!cover) {
            QTRY_VERIFY(w->player().isPlaying());
            // The absence of a cover can be judged only after the tags have had time to arrive, so
            // playback is left to run past half a second first.
            QTRY_VERIFY(w->player().position() > 0.5); // the tags long passed
            QVERIFY(w->player().coverArt().isNull());
            QVERIFY(!w->player().videoWidget()->isVisible());
            QVERIFY(!isMagenta(panel->grab().toImage().pixelColor(panel->rect().center())));
            QCOMPARE(panel->text(), QStringLiteral("メディアファイルを開くか、ここにドロップしてください。"));
            return;
        }
        // The panel is wider than high: the square picture is as high as the panel.
        const auto checkFits = [&] {
            const QImage shot = panel->grab().toImage();
            const QRect r = panel->rect();
            QVERIFY(r.width() > r.height());
            const int half = r.height() / 2;
            QVERIFY2(isMagenta(shot.pixelColor(r.center())), qPrintable(shot.pixelColor(r.center()).name()));
            QVERIFY(isMagenta(shot.pixelColor(r.center().x(), 1)));
            QVERIFY(isMagenta(shot.pixelColor(r.center().x(), r.height() - 2)));
            QVERIFY(isMagenta(shot.pixelColor(r.center().x() - half + 2, r.center().y())));
            QVERIFY(isMagenta(shot.pixelColor(r.center().x() + half - 3, r.center().y())));
            QCOMPARE(shot.pixelColor(r.center().x() - half - 3, r.center().y()), QColor(Qt::black));
            QCOMPARE(shot.pixelColor(r.center().x() + half + 2, r.center().y()), QColor(Qt::black));
        };
        // The cover arrives with the stream's tags some time after the file is opened, so both it
        // and the widget are waited for.
        QTRY_VERIFY(!w->player().coverArt().isNull());
        QTRY_VERIFY(w->player().videoWidget()->isVisible());
        checkFits();
        if (QTest::currentTestFailed())
            return;
        w->resize(900, 500);
        // The picture must have followed the panel to its new size before it is grabbed, or the
        // old one would be measured.
        QTRY_COMPARE(w->player().videoWidget()->size(), panel->size());
        checkFits();
        if (QTest::currentTestFailed())
            return;
        // The next file has no cover: the panel shows what it showed before the first.
        QVERIFY(w->addToPlaylist(fixturePath("tone.wav")));
        w->playCurrentEntry();
        // Checked without waiting: the old cover has to be gone by the time playCurrentEntry()
        // returns.
        QVERIFY(w->player().coverArt().isNull());
        QVERIFY(!w->player().videoWidget()->isVisible());
        QVERIFY(!isMagenta(panel->grab().toImage().pixelColor(panel->rect().center())));
    }

    void fileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("not media") << fixturePath("notmedia.mp4");
        // Paths that stay as they are while the rows run (a test's own folder is made by init(),
        // after the rows, and goes with the test).
        QTest::newRow("missing") << fixturePath("missing.mp4");
        QTest::newRow("folder") << QFileInfo(fixturePath("clip_b.mp4")).absolutePath();
        QTest::newRow("empty path") << QString();
    }
    void fileThatCannotBeOpened()
    {
        QFETCH(QString, bad);
        quietNotice();
        const QString good = fixturePath("clip_b.mp4");
        // A good file is open first, so that the emptied status fields and the removed entry below
        // are real changes.
        auto w = create({good});
        const QString caption = w->windowTitle();
        ModalWatcher watcher;
        // Adding succeeds even for a path that cannot be opened. The failure shows when the entry
        // is played.
        QVERIFY(w->addToPlaylist(bad));
        w->playCurrentEntry();
        QCOMPARE(watcher.texts, QStringList{bad + QStringLiteral("\rは開けません")});
        QCOMPARE(watcher.captions, QStringList{"Kinovue"});
        QCOMPARE(watcher.icons.value(0), QMessageBox::Information);
        // The failed entry is taken out again, the good one stays, and no entry is selected. The
        // stored list below follows, so the bad path does not return at the next start.
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{good});
        QCOMPARE(w->controls().playlistBox->currentIndex(), -1);
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes({good}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->statusText(i), QString());
        // The title still shows the good file's folder, unlike the status fields, which were
        // cleared.
        QCOMPARE(w->windowTitle(), caption);
    }

    void oneRendererAtATime()
    {
        quietNotice();
        auto w = create({fixturePath("clip720.mp4")});
        const int first = w->player().pipelineGeneration();
        QVERIFY(w->addToPlaylist(fixturePath("clip_b.mp4")));
        w->playCurrentEntry();
        // The generation goes up by one for each pipeline built. A difference of exactly one shows
        // that a change of file builds a single new pipeline and not a second one along the way.
        QCOMPARE(w->player().pipelineGeneration(), first + 1);
        QCOMPARE(w->statusText(0), QStringLiteral("640×360"));
        // Selecting the playing entry again rebuilds it from the start.
        const int second = w->player().pipelineGeneration();
        w->entryChosen();
        QCOMPARE(w->player().pipelineGeneration(), second + 1);
        QCOMPARE(w->player().state(), media::PlayerState::Playing);
    }

    void stopShowsTheFirstFrame()
    {
        quietNotice();
        auto w = create({fixturePath("clip720.mp4")});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Playback must have left the start, or the zeros checked after stop() would prove
        // nothing.
        QTRY_VERIFY(w->player().position() > 0.5);
        w->stop();
        QVERIFY(!w->player().isPlaying());
        QCOMPARE(w->controls().seekSlider->value(), 0);
        QCOMPARE(w->player().state(), media::PlayerState::Stopped);
        QCOMPARE(w->player().position(), 0.0);
        const QRect picture = w->player().pictureRect();
        QVERIFY(!picture.isEmpty());
        // The clip carries its frame number as a barcode in the picture, and 0 is the first frame.
        // The picture may be drawn a little after stop() returns, so the grab is repeated until it
        // fits.
        QTRY_COMPARE(readBarcode(w->controls().videoPanel->grab().toImage(), picture), 0);
    }

    void handOverAppendsWithoutPlaying()
    {
        quietNotice();
        auto w = create();
        const QString path = QString::fromUtf8("/tmp/\xF0\x9F\x8E\xAC 動画.mp4");
        const HandOverData data = makeHandOverData(path);
        // The record is acknowledged with 1, and its path joins the list and is saved, but nothing
        // is opened: the player stays closed.
        QCOMPARE(w->receiveHandOver(&data), 1L);
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{path});
        QCOMPARE(w->controls().playlistBox->currentIndex(), 0);
        QCOMPARE(w->player().state(), media::PlayerState::Closed);
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes({path}));
        // A record without text is acknowledged in the same way and adds no entry, so the count
        // stays at 1.
        const HandOverData empty{0, 0, nullptr};
        QCOMPARE(w->receiveHandOver(&empty), 1L);
        QCOMPARE(w->controls().playlistBox->count(), 1);
    }

    void failedSettingsWriteKeepsTheWindowOpen()
    {
        // A regular file where the folder should be: every write fails, also for root.
        writeFile(m_fx->dir() + "notadir", "x");
        // Made directly and not through create(), since the fixture would use its own, working
        // folder.
        auto w = std::make_unique<MainWindow>(QStringList{}, m_fx->dir() + "notadir");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ModalWatcher watcher;
        // The refused close has to raise one message that names the path. The window stays open,
        // so what could not be saved is not lost with it.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts[0].contains("notadir"), qPrintable(watcher.texts[0]));
    }
};

// Runs with a full QApplication, which the widgets and their event loop need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
