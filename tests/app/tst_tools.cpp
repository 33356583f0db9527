// The commands after the track menus, as the user reaches them: each one's key (whatever
// control has the focus, which then does nothing with it) and its context-menu item, the marks
// over the seek bar, and the status text they change.
#include "capture/framerangeexport.h"
#include "modalwatcher.h"
#include "player/toolcommands.h"
#include "widgets/knob.h"
#include "widgets/seekmarks.h"
#include "windowtest.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>

using namespace media;

Q_DECLARE_METATYPE(ToolCommand)

namespace {

struct Effect
{
    // What the command changed, read off the window.
    static QString of(MainWindow* w)
    {
        const LoopRange loop = w->player().loopRange();
        return QStringLiteral("A%1 B%2 resume%3 frame%4 sub%5 audio%6")
            .arg(loop.hasStart())
            .arg(loop.hasEnd())
            .arg(w->settings().resume)
            .arg(w->settings().showFrameNumber)
            .arg(w->player().subtitleDelay())
            .arg(w->player().audioDelay());
    }
};

QWidget* control(MainWindow* w, const QString& name)
{
    const MainWindowControls& ui = w->controls();
    if (name == "seekSlider")
        return ui.seekSlider;
    if (name == "playlistBox")
        return ui.playlistBox;
    return ui.volumeDial;
}

} // namespace

class TestTools : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fx;

    std::unique_ptr<MainWindow> openTwo()
    {
        auto w = m_fx->create({fixturePath("clip720.mp4"), fixturePath("clip_b.mp4")});
        // The second argument is the one playing; the first is chosen to have both in the list.
        w->controls().playlistBox->setCurrentIndex(0);
        w->entryChosen();
        [&] { QTRY_VERIFY(w->player().isPlaying()); }();
        w->pause();
        return w;
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    // No key of the design (Space, the arrows with their modifiers, Backspace, Esc) and no key
    // a focused control acts on by itself (letters and digits search the list, the page keys,
    // Home and End move a dial) is a command; every binding is Ctrl and one of a kind.
    void keysLeaveTheDesignsKeysAlone()
    {
        const Qt::KeyboardModifiers combos[] = {Qt::NoModifier,
                                                Qt::ShiftModifier,
                                                Qt::ControlModifier,
                                                Qt::AltModifier,
                                                Qt::ShiftModifier | Qt::ControlModifier,
                                                Qt::ControlModifier | Qt::AltModifier};
        const int designKeys[] = {Qt::Key_Space,    Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,
                                  Qt::Key_Down,     Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_PageUp,
                                  Qt::Key_PageDown, Qt::Key_Home,      Qt::Key_End,    Qt::Key_Tab};
        for (const int key : designKeys)
            for (const Qt::KeyboardModifiers m : combos)
                QVERIFY2(!toolCommandForKey(key, m), qPrintable(QKeySequence(key | m.toInt()).toString()));
        for (int key = Qt::Key_0; key <= Qt::Key_Z; ++key) {
            QVERIFY(!toolCommandForKey(key, Qt::NoModifier));
            QVERIFY(!toolCommandForKey(key, Qt::ShiftModifier));
        }
        QSet<QString> seen;
        for (int i = 0; i < MainWindowControls::ToolCommandCount; ++i) {
            const auto command = static_cast<ToolCommand>(i);
            const QKeySequence key = toolCommandKey(command);
            QVERIFY(!key.isEmpty());
            QVERIFY2(!seen.contains(key.toString()), qPrintable(key.toString()));
            seen.insert(key.toString());
            const QKeyCombination combo = key[0];
            QCOMPARE(toolCommandForKey(combo.key(), combo.keyboardModifiers()), command);
        }
        // The sign keys as the layouts and the keypad give them.
        QCOMPARE(toolCommandForKey(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier),
                 ToolCommand::AudioLater);
        QCOMPARE(toolCommandForKey(Qt::Key_Equal, Qt::ControlModifier), ToolCommand::AudioLater);
        QCOMPARE(toolCommandForKey(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier),
                 ToolCommand::AudioEarlier);
    }

    void delaysAndStatus_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("later") << int(ToolCommand::SubtitleLater) << 0 << 50;
        QTest::newRow("earlier below zero") << int(ToolCommand::AudioEarlier) << 0 << -50;
        QTest::newRow("reset") << int(ToolCommand::ResetAudioDelay) << -350 << 0;
        QTest::newRow("held at the top") << int(ToolCommand::AudioLater) << MaxDelayMs << MaxDelayMs;
        QTest::newRow("held at the bottom")
            << int(ToolCommand::SubtitleEarlier) << -MaxDelayMs << -MaxDelayMs;
    }
    void delaysAndStatus()
    {
        QFETCH(int, command);
        QFETCH(int, from);
        QFETCH(int, to);
        QCOMPARE(delayAfter(static_cast<ToolCommand>(command), from), to);
    }

    void statusTexts()
    {
        QCOMPARE(positionStatus(61.9, 3600, std::nullopt, {}), QStringLiteral("0:01:01/1:00:00"));
        QCOMPARE(positionStatus(1, 4, 30, {}), QStringLiteral("0:00:01/0:00:04 #30"));
        QCOMPARE(positionStatus(1, 4, std::nullopt, delayNote(true, -100)),
                 QStringLiteral("0:00:01/0:00:04  字幕 -100ms"));
        QCOMPARE(delayNote(false, 50), QStringLiteral("音声 +50ms"));
        QCOMPARE(delayNote(false, 0), QStringLiteral("音声 0ms"));
    }

    void keysAndItems_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("effect");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("A, on the seek bar") << int(Qt::Key_A) << ctrl << "pmSetA"
                                            << "seekSlider"
                                            << "A1 B0 resume0 frame0 sub0 audio0";
        QTest::newRow("B, on the list") << int(Qt::Key_B) << ctrl << "pmSetB"
                                        << "playlistBox"
                                        << "A0 B1 resume0 frame0 sub0 audio0";
        QTest::newRow("resume, on the dial") << int(Qt::Key_R) << ctrl << "pmResume"
                                             << "volumeDial"
                                             << "A0 B0 resume1 frame0 sub0 audio0";
        QTest::newRow("frame number, on the list") << int(Qt::Key_F) << ctrl << "pmFrameNumber"
                                                   << "playlistBox"
                                                   << "A0 B0 resume0 frame1 sub0 audio0";
        QTest::newRow("subtitles later, on the dial") << int(Qt::Key_X) << ctrl << "pmSubtitleLater"
                                                      << "volumeDial"
                                                      << "A0 B0 resume0 frame0 sub50 audio0";
        QTest::newRow("subtitles earlier") << int(Qt::Key_Z) << ctrl << "pmSubtitleEarlier"
                                           << "seekSlider"
                                           << "A0 B0 resume0 frame0 sub-50 audio0";
        QTest::newRow("sound later, on the list") << int(Qt::Key_Plus) << ctrlShift << "pmAudioLater"
                                                  << "playlistBox"
                                                  << "A0 B0 resume0 frame0 sub0 audio50";
        QTest::newRow("sound earlier, on the dial") << int(Qt::Key_Minus) << ctrl << "pmAudioEarlier"
                                                    << "volumeDial"
                                                    << "A0 B0 resume0 frame0 sub0 audio-50";
    }
    // A key does what its item does, whichever control has the focus, and that control does
    // nothing with it: the list keeps its entry and the dial its position.
    void keysAndItems()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, item);
        QFETCH(QString, focus);
        QFETCH(QString, effect);
        const QString untouched = QStringLiteral("A0 B0 resume0 frame0 sub0 audio0");
        {
            auto w = openTwo();
            QWidget* target = control(w.get(), focus);
            target->setFocus();
            const int entry = w->controls().playlistBox->currentIndex();
            const int dial = w->controls().volumeDial->Position();
            QCOMPARE(Effect::of(w.get()), untouched);
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(Effect::of(w.get()), effect);
            QCOMPARE(w->controls().playlistBox->currentIndex(), entry);
            QCOMPARE(w->controls().volumeDial->Position(), dial);
        }
        auto w = openTwo();
        Q_EMIT w->controls().contextMenu->aboutToShow();
        auto* a = w->controls().contextMenu->findChild<QAction*>(item);
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        // The key stands beside the caption.
        QCOMPARE(a->shortcut(), toolCommandKey(*toolCommandForKey(key, Qt::KeyboardModifiers(modifiers))));
        a->trigger();
        QCOMPARE(Effect::of(w.get()), effect);
    }

    // A and B marked on the seek bar where the thumb stands for their times, in order; another
    // file forgets them.
    void loopPointsMarked()
    {
        auto w = openTwo();
        const MainWindowControls& ui = w->controls();
        QVERIFY(!ui.seekMarks->isVisible());
        // Set at the frame on screen, once it is.
        w->player().seek(1.0);
        QTRY_COMPARE(shownFrame(w.get()), 30);
        QTest::keyClick(ui.seekSlider, Qt::Key_A, Qt::ControlModifier);
        w->player().seek(3.0);
        QTRY_COMPARE(shownFrame(w.get()), 90);
        QTest::keyClick(ui.seekSlider, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(ui.seekMarks->isVisible());
        QCOMPARE(ui.seekMarks->marks().size(), size_t(2));
        const int a = ui.seekMarks->xForTime(ui.seekMarks->marks()[0].seconds);
        const int b = ui.seekMarks->xForTime(ui.seekMarks->marks()[1].seconds);
        QVERIFY2(a > 0 && a < b && b < ui.seekSlider->width(),
                 qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        QCOMPARE(ui.seekMarks->geometry(), ui.seekSlider->rect());

        Q_EMIT ui.contextMenu->aboutToShow();
        QVERIFY(w->toolItem(ToolCommand::ClearLoop)->isEnabled());
        w->toolItem(ToolCommand::ClearLoop)->trigger();
        QVERIFY(!ui.seekMarks->isVisible());

        w->player().setLoopStart(1.0);
        w->player().setLoopEnd(2.0);
        QVERIFY(ui.seekMarks->isVisible());
        ui.playlistBox->setCurrentIndex(1);
        w->entryChosen();
        QVERIFY(!w->player().loopRange().hasStart());
        QVERIFY(!ui.seekMarks->isVisible());
    }

    // A delay says so in the status text for a moment, then the time shows alone; the next file
    // starts without the last one's delays.
    void delayNoteAndNextFile()
    {
        auto w = openTwo();
        QTest::keyClick(w->controls().seekSlider, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(w->controls().seekSlider, Qt::Key_X, Qt::ControlModifier);
        QVERIFY2(w->statusText(1).endsWith(QStringLiteral("字幕 +100ms")), qPrintable(w->statusText(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!w->statusText(1).contains(QStringLiteral("字幕")), 10000);
        QVERIFY(w->statusText(1).contains(QLatin1Char('/')));
        QCOMPARE(w->player().subtitleDelay(), 100);
        w->controls().playlistBox->setCurrentIndex(1);
        w->entryChosen();
        QCOMPARE(w->player().subtitleDelay(), 0);
    }

    // Without chapters the submenu is there, disabled.
    void noChaptersDisabled()
    {
        auto w = openTwo();
        Q_EMIT w->controls().contextMenu->aboutToShow();
        QVERIFY(w->player().chapters().empty());
        QVERIFY(!w->controls().chaptersMenu->isEnabled());
    }

    // Resume, across two runs of the window in the same folder: the file starts again at the
    // frame it was left on, with its tracks and delays; a file changed since, one played to its
    // end, and the switch off all start at the beginning.
    void resumeAcrossRuns_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("the same file") << "" << true;
        QTest::newRow("the file changed") << "touch" << false;
        QTest::newRow("switched off") << "off" << false;
    }
    void resumeAcrossRuns()
    {
        QFETCH(QString, between);
        QFETCH(bool, resumes);
        QTemporaryDir media;
        const QString file = media.filePath("film.mkv");
        QVERIFY(QFile::copy(fixturePath("subs.mkv"), file));
        {
            auto w = m_fx->create({file});
            QTRY_VERIFY(w->player().isPlaying());
            QTest::keyClick(w->controls().seekSlider, Qt::Key_R, Qt::ControlModifier);
            QVERIFY(w->settings().resume);
            w->pause();
            w->player().seek(2.05); // inside frame 60, whatever the file's start
            QTRY_COMPARE(shownFrame(w.get()), 60);
            w->player().selectTrack(TrackKind::Audio, 1);
            w->player().selectTrack(TrackKind::Subtitle, -1);
            QTest::keyClick(w->controls().seekSlider, Qt::Key_X, Qt::ControlModifier);
            QTest::keyClick(w->controls().seekSlider, Qt::Key_Minus, Qt::ControlModifier);
            QTest::keyClick(w->controls().seekSlider, Qt::Key_Minus, Qt::ControlModifier);
            if (between == "off")
                QTest::keyClick(w->controls().seekSlider, Qt::Key_R, Qt::ControlModifier);
            QVERIFY(w->close());
        }
        if (between == "touch") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        auto w = m_fx->create({file});
        QTRY_VERIFY(w->player().isPlaying());
        if (resumes)
            QTRY_VERIFY(shownFrame(w.get()) >= 60);
        w->pause();
        const int frame = shownFrame(w.get());
        const auto tracks = w->player().tracks();
        const auto selected = [&](TrackKind kind) {
            int index = 0;
            for (const TrackInfo& t : tracks) {
                if (t.kind != kind)
                    continue;
                if (t.selected)
                    return index;
                ++index;
            }
            return -1;
        };
        if (resumes) {
            // It went to frame 60 and played on from there a little.
            QVERIFY2(frame >= 60 && frame < 60 + 50, qPrintable(QString::number(frame)));
            QCOMPARE(selected(TrackKind::Audio), 1);
            QCOMPARE(selected(TrackKind::Subtitle), -1);
            QCOMPARE(w->player().subtitleDelay(), 50);
            QCOMPARE(w->player().audioDelay(), -100);
        } else {
            QVERIFY2(frame >= 0 && frame < 50, qPrintable(QString::number(frame)));
            QCOMPARE(selected(TrackKind::Audio), 0);
            QCOMPARE(w->player().subtitleDelay(), 0);
            QCOMPARE(w->player().audioDelay(), 0);
        }
    }

    // A file that played to its end leaves no point: the next time it starts at its beginning.
    void resumeForgetsAFilePlayedThrough()
    {
        {
            auto w = m_fx->create({fixturePath("clip_b.mp4")});
            QTRY_VERIFY(w->player().isPlaying());
            QTest::keyClick(w->controls().seekSlider, Qt::Key_R, Qt::ControlModifier);
            w->player().seek(1.9);
            // The one entry plays again from its start after its end.
            QTRY_VERIFY_WITH_TIMEOUT(w->player().pipelineGeneration() > 1, 15000);
            QVERIFY(w->close());
        }
        auto w = m_fx->create({fixturePath("clip_b.mp4")});
        QTRY_VERIFY(w->player().isPlaying());
        w->pause();
        QVERIFY2(shownFrame(w.get()) < 30, qPrintable(QString::number(shownFrame(w.get()))));
    }

    void goTo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("frame"); // -1: refused, nothing changes
        QTest::newRow("m:ss.fff") << "0:01.5" << 45;
        QTest::newRow("seconds") << "3.01" << 90;
        QTest::newRow("a frame number") << "#45" << 45;
        QTest::newRow("the last frame") << "#119" << 119;
        QTest::newRow("a frame past the end") << "#120" << -1;
        QTest::newRow("past the end") << "1:00" << -1;
        QTest::newRow("not a time") << "soon" << -1;
    }
    // Ctrl+G asks; a good answer shows its frame and stays paused; a bad one is refused in the
    // dialog, which the user then cancels, and the picture stays where it was.
    void goTo()
    {
        QFETCH(QString, typed);
        QFETCH(int, frame);
        auto w = openTwo();
        w->player().seek(0.5);
        QTRY_COMPARE(shownFrame(w.get()), 15);
        QString message;
        bool refused = false;
        ModalPoller answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog || dialog->objectName() != "Form_GoTo")
                return;
            auto* edit = dialog->findChild<QLineEdit*>("Edit_Target");
            if (!refused && edit->text() != typed) {
                edit->setText(typed);
                dialog->accept();
                // Still open: the input was refused.
                refused = dialog->isVisible();
                if (refused)
                    message = dialog->findChild<QLabel*>("Label_Message")->text();
                return;
            }
            dialog->reject();
        });
        QTest::keyClick(w->controls().seekSlider, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(w->player().isPaused());
        if (frame < 0) {
            QVERIFY(refused);
            QVERIFY(!message.isEmpty());
            QCOMPARE(shownFrame(w.get()), 15);
        } else {
            QVERIFY(!refused);
            QTRY_COMPARE(shownFrame(w.get()), frame);
        }
    }

    void chapters_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Matroska") << "chapters.mkv";
        QTest::newRow("MP4") << "chapters.mp4";
    }
    // The file's chapters in their submenu (title or number, start; the current one checked),
    // marked on the seek bar, and reached by their items and by next/previous.
    void chapters()
    {
        QFETCH(QString, fixture);
        auto w = m_fx->create({fixturePath(fixture)});
        QTRY_VERIFY(w->player().isPlaying());
        w->pause();
        w->player().seek(0);
        QTRY_COMPARE(shownFrame(w.get()), 0);
        QTRY_COMPARE(w->player().chapters().size(), size_t(4));
        const MainWindowControls& ui = w->controls();
        QMenu* menu = ui.chaptersMenu;
        Q_EMIT ui.contextMenu->aboutToShow();
        QVERIFY(menu->isEnabled());
        QStringList captions;
        QString checked;
        for (const QAction* a : menu->actions()) {
            if (a->objectName().startsWith("pmChapter") && a->objectName() != "pmChapterList") {
                captions << a->text();
                if (a->isChecked())
                    checked = a->text();
            }
        }
        QCOMPARE(captions, (QStringList{"Opening\t0:00:00", "第二章 夜明け\t0:00:01", "Finale\t0:00:02",
                                        "チャプター 4\t0:00:03"}));
        QCOMPARE(checked, captions[0]);
        // Every start but the bar's own left end.
        QCOMPARE(ui.seekMarks->marks().size(), size_t(3));
        QVERIFY(ui.seekMarks->isVisible());

        // 1.234 s lies in frame 37, 3.0 s starts frame 90; paused they stay paused.
        QTest::keyClick(ui.seekSlider, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(shownFrame(w.get()), 37);
        QVERIFY(w->player().isPaused());
        menu->findChild<QAction*>("pmChapter4")->trigger();
        QTRY_COMPARE(shownFrame(w.get()), 90);
        // The last chapter has no next; back from its start goes to the one before.
        QTest::keyClick(ui.seekSlider, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shownFrame(w.get()), 90);
        QTest::keyClick(ui.seekSlider, Qt::Key_P, Qt::ControlModifier);
        // 2.5 s: frame 75 (in Matroska, whose times are whole milliseconds, frame 74 starts at
        // 2.467 s and lasts past 2.5 s).
        QTRY_COMPARE(shownFrame(w.get()), 75);
        // More than a second into a chapter, back goes to its own start.
        w->player().seek(2.4);
        QTRY_COMPARE(shownFrame(w.get()), 72);
        menu->findChild<QAction*>("pmPrevChapter")->trigger();
        QTRY_COMPARE(shownFrame(w.get()), 37);
        QTest::keyClick(ui.seekSlider, Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(shownFrame(w.get()), 0);
        Q_EMIT ui.contextMenu->aboutToShow();
        QVERIFY(menu->findChild<QAction*>("pmChapter1")->isChecked());
        menu->findChild<QAction*>("pmChapter2")->trigger();
        QTRY_COMPARE(shownFrame(w.get()), 37);
        Q_EMIT ui.contextMenu->aboutToShow();
        QVERIFY(menu->findChild<QAction*>("pmChapter2")->isChecked());
    }

    void numberedFrames_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("status");
        QTest::newRow("picture from 0") << "loop.mkv"
                                        << "0:00:01/0:00:10 #30";
        // Made with AAC sound, its picture starts 21 ms late: still frame 0 is the first.
        QTest::newRow("picture from 21 ms") << "subs.mkv"
                                            << "0:00:01/0:00:04 #30";
    }
    // Frame numbers count from the picture's first frame, alike in the status text, in going to
    // "#n", and in the names of the A–B range's files, which the menu saves into a folder.
    void numberedFrames()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, status);
        auto w = m_fx->create({fixturePath(fixture)});
        QTRY_VERIFY(w->player().isPlaying());
        w->pause();
        QTest::keyClick(w->controls().seekSlider, Qt::Key_F, Qt::ControlModifier);
        w->player().seek(1.03);
        QTRY_COMPARE(shownFrame(w.get()), 30);
        w->updatePosition();
        QCOMPARE(w->statusText(1), status);
        QTest::keyClick(w->controls().seekSlider, Qt::Key_A, Qt::ControlModifier);
        {
            ModalPoller answer([&](QWidget* modal) {
                if (auto* dialog = qobject_cast<QDialog*>(modal);
                    dialog && dialog->objectName() == "Form_GoTo") {
                    dialog->findChild<QLineEdit*>("Edit_Target")->setText("#40");
                    dialog->accept();
                }
            });
            QTest::keyClick(w->controls().seekSlider, Qt::Key_G, Qt::ControlModifier);
        }
        QTRY_COMPARE(shownFrame(w.get()), 40);
        QTest::keyClick(w->controls().seekSlider, Qt::Key_B, Qt::ControlModifier);
        QTemporaryDir folder;
        capture::FrameRangeExport* exporter = w->captureController().rangeExport();
        exporter->askFolder = [&](QWidget*) { return folder.path(); };
        QSignalSpy finished(exporter, &capture::FrameRangeExport::finished);
        Q_EMIT w->controls().contextMenu->aboutToShow();
        QVERIFY(w->toolItem(ToolCommand::ExportLoopRange)->isEnabled());
        w->toolItem(ToolCommand::ExportLoopRange)->trigger();
        QVERIFY(finished.wait(60000));
        const QString base = QFileInfo(fixture).completeBaseName();
        QStringList expected;
        for (int n = 30; n < 40; ++n)
            expected << QStringLiteral("%1_%2.png").arg(base).arg(n, 6, 10, QLatin1Char('0'));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);
        for (int n = 30; n < 40; ++n)
            QCOMPARE(readBarcode(QImage(folder.filePath(expected[n - 30]))), n);
    }

    void loopInTheWindow_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Matroska") << "loop.mkv";
        QTest::newRow("MP4 with B-frames") << "chapters.mp4";
    }
    // A and B set by the keys as a user does it (A, ten single-frame steps, B), then played: the
    // picture goes round A..B-1 and never shows B's frame.
    void loopInTheWindow()
    {
        QFETCH(QString, fixture);
        auto w = m_fx->create({fixturePath(fixture)});
        QTRY_VERIFY(w->player().isPlaying());
        w->pause();
        QWidget* bar = w->controls().seekSlider;
        w->player().seek(1.0);
        QTRY_COMPARE(shownFrame(w.get()), 30);
        QTest::keyClick(bar, Qt::Key_A, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(bar, Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(shownFrame(w.get()), 40);
        QTest::keyClick(bar, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(w->player().loopRange().isActive());
        QTest::keyClick(bar, Qt::Key_Space);
        QVERIFY(w->player().isPlaying());
        // Round twice: from the end of the range back to its start.
        int wraps = 0;
        int last = -1;
        QList<int> seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const int frame = shownFrame(w.get());
                if (frame != last && frame >= 0) {
                    seen << frame;
                    if (frame < last)
                        ++wraps;
                    last = frame;
                }
                return wraps >= 2 || frame >= 40;
            }(),
            20000);
        QVERIFY2(wraps >= 2, qPrintable(QString("frames %1").arg([&] {
                     QStringList l;
                     for (int f : seen)
                         l << QString::number(f);
                     return l.join(' ');
                 }())));
        for (int f : seen)
            QVERIFY2(f >= 30 && f < 40, qPrintable(QString::number(f)));
    }

    // The switches are kept in a section of their own, written only once one was switched on: the
    // settings file stays as it was for everyone else.
    void switchesKept()
    {
        {
            auto w = m_fx->create();
            QVERIFY(w->close());
            QVERIFY(!WindowFixture::readFile(m_fx->iniPath()).contains("[tools]"));
        }
        {
            auto w = m_fx->create();
            QTest::keyClick(w->controls().seekSlider, Qt::Key_R, Qt::ControlModifier);
            QVERIFY(w->close());
            QVERIFY(WindowFixture::readFile(m_fx->iniPath()).endsWith("[tools]\r\nresume=1\r\n"));
        }
        auto w = m_fx->create();
        QVERIFY(w->settings().resume);
        Q_EMIT w->controls().contextMenu->aboutToShow();
        QVERIFY(w->toolItem(ToolCommand::ToggleResume)->isChecked());
        QVERIFY(!w->toolItem(ToolCommand::ToggleFrameNumber)->isChecked());
        w->toolItem(ToolCommand::ToggleResume)->trigger();
        w->toolItem(ToolCommand::ToggleFrameNumber)->trigger();
        QVERIFY(w->close());
        QVERIFY(
            WindowFixture::readFile(m_fx->iniPath()).endsWith("[tools]\r\nresume=0\r\nframeNumber=1\r\n"));
    }
};

QTEST_MAIN(TestTools)
#include "tst_tools.moc"
