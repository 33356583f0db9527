// The playlist commands, the list file writes they make, and the drop target.
#include "fixtures.h"
#include "input.h"
#include "modalwatcher.h"
#include "playlist/dropfile.h"
#include "windowtest.h"

#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace {

// Runs the playlist commands on a real window and, after a command, compares up to three views of
// the result: the playlist box, the player and the exact bytes of the list file. Several tests
// start from withList(), which puts a list on disk before the window is created, and delete that
// file again where they need to see whether a command writes. Questions and error messages are
// answered and recorded by a ModalWatcher that has to exist before the command runs. The last
// tests put a FileDropTarget on bare widgets and need no window.
QMimeData* files(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

} // namespace

class TestPlaylist : public QObject
{
    Q_OBJECT
private:
    // Replaced by init() before each test function and each data row, so no list file carries
    // over. The windows are locals of the tests and are gone before their fixture is.
    std::unique_ptr<WindowFixture> m_fx;
    QString A, B, C;

    // A window with the list A, B, C, entry `selected` chosen and playing.
    std::unique_ptr<MainWindow> withList(int selected)
    {
        // The file has to be there before create(), which gets no paths here: the window takes A,
        // B and C from it at start.
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({A, B, C}));
        auto w = m_fx->create({}, false);
        w->controls().playlistBox->setCurrentIndex(selected);
        w->playCurrentEntry();
        return w;
    }
    // Existence proves a write only if the file was absent before the command. withList() leaves
    // one behind, so call forgetListFile() first after it.
    bool listWritten() { return QFile::exists(m_fx->listPath()); }
    void forgetListFile() { QFile::remove(m_fx->listPath()); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<WindowFixture>();
        A = fixturePath("clip_b.mp4");
        B = fixturePath("audio.m4a");
        C = fixturePath("tone.wav");
    }

    // Qt Test calls this before init(), so A, B and C cannot be relied on here. The rows carry
    // letters, and moves() turns them into paths.
    void moves_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("letters"); // the entries after the move
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("written");
        QTest::newRow("B up") << 1 << true << "BAC" << 0 << true;
        QTest::newRow("B down") << 1 << false << "ACB" << 2 << true;
        QTest::newRow("first up") << 0 << true << "ABC" << 0 << false;
        QTest::newRow("last down") << 2 << false << "ABC" << 2 << false;
    }
    // Moves the selected entry with a button, then back with the opposite menu item. Row "B up":
    // index 1 swaps with index 0, giving B, A, C with B still selected at 0; the item for down
    // then restores A, B, C.
    void moves()
    {
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(QString, letters);
        QFETCH(int, selectedAfter);
        QStringList after;
        for (QChar c : letters)
            after << (c == 'A' ? A : c == 'B' ? B : C);
        QFETCH(bool, written);
        auto w = withList(selected);
        // The number changes when another graph is built, so an equal one afterwards shows that
        // the move did not reopen the file.
        const int generation = w->player().pipelineGeneration();
        const media::PlayerState state = w->player().state();
        // Without this the file from withList() would still exist, and the rows that expect no
        // write would fail.
        forgetListFile();
        (up ? w->controls().moveUpButton : w->controls().moveDownButton)->click();
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), after);
        QCOMPARE(w->controls().playlistBox->currentIndex(), selectedAfter);
        QCOMPARE(listWritten(), written);
        if (written)
            QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes(after));
        // Playback is not touched.
        QCOMPARE(w->player().pipelineGeneration(), generation);
        QCOMPARE(w->player().state(), state);
        // The context menu's items do the same.
        (up ? w->controls().moveDownItem : w->controls().moveUpItem)->trigger();
        // Only checked where the first move took place. In the row "first up" nothing moved, so
        // the opposite item makes a first move instead of undoing one.
        if (written)
            QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList({A, B, C}));
    }

    // Each command has to return before it asks or writes. The fixture starts without a list file,
    // so one existing at the end would come from these calls.
    void commandsOnAnEmptyListAskNothing()
    {
        auto w = m_fx->create({}, false);
        ModalWatcher watcher;
        w->moveEntryUp();
        w->moveEntryDown();
        w->removeEntry();
        w->clearPlaylist();
        QTest::qWait(50);
        QVERIFY(watcher.texts.isEmpty());
        QVERIFY(!listWritten());
    }

    void removeAsksAndPlaysTheNext()
    {
        auto w = withList(1);
        {
            // The inner scope ends this watcher before the one answering Yes is created, so the
            // two never compete for a message box.
            ModalWatcher no(QMessageBox::No);
            w->removeEntry();
            QCOMPARE(no.texts, QStringList{B + QStringLiteral("\r\nをリストから外しますが、いいですか？")});
            QCOMPARE(WindowFixture::items(w->controls().playlistBox).size(), 3);
        }
        ModalWatcher yes; // the default button is Yes
        w->removeEntry();
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList({A, C}));
        // B was at 1; with it gone C slides into that index, so the selection keeps its number and
        // the player gets the next file.
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
        QCOMPARE(w->player().path(), C);
        QCOMPARE(w->player().state(), media::PlayerState::Playing);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({A, C}));
        // Removing the last entry selects the new last one.
        w->controls().removeItem->trigger();
        // C was last at index 1, so nothing slides into its place and the selection falls back to
        // A at 0.
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A});
        QCOMPARE(w->player().path(), A);
    }

    // Removing the last remaining entry leaves the old list on disk until the window closes,
    // unlike clearPlaylist(), which empties the file at once.
    void removingTheOnlyEntryKeepsTheFileUntilClose()
    {
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({A}));
        auto w = m_fx->create();
        ModalWatcher yes;
        w->removeEntry();
        QCOMPARE(w->controls().playlistBox->count(), 0);
        // The player is released here, whereas a stream that ends with an empty list leaves it in
        // the state Empty.
        QCOMPARE(w->player().state(), media::PlayerState::Closed);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({A}));
        QVERIFY(w->close());
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({}));
    }

    void clearAsksThenEmptiesListFileAndGraph()
    {
        auto w = withList(0);
        ModalWatcher yes;
        w->controls().clearItem->trigger();
        QCOMPARE(yes.texts, QStringList{QStringLiteral("リストを全クリアしますが、いいですか？")});
        QCOMPARE(w->controls().playlistBox->count(), 0);
        QCOMPARE(w->player().state(), media::PlayerState::Closed);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), QByteArray());
    }

    // The list file keeps the mark it was read with, and only that: a file without one is
    // written back without one, and a first start writes plain UTF-8.
    void listFileKeepsItsMark_data()
    {
        QTest::addColumn<QByteArray>("mark"); // in front of the list file before the start
        QTest::addColumn<bool>("fileBefore"); // false: a first start, no list file yet
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no mark in, none out") << QByteArray() << true << QByteArray();
        QTest::newRow("UTF-8 mark in, mark out")
            << QByteArray("\xEF\xBB\xBF") << true << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("first start writes no mark") << QByteArray() << false << QByteArray();
    }
    // Follows one list file through append, close and clear, comparing bytes each time, so a lost
    // or doubled mark shows up at whichever write caused it.
    void listFileKeepsItsMark()
    {
        QFETCH(QByteArray, mark);
        QFETCH(bool, fileBefore);
        QFETCH(QByteArray, expected);
        // A non-ASCII name beside the real clip, to show that such names come back from a read and
        // a write with the same bytes. It is only listed, not opened.
        const QString japanese = QDir(QFileInfo(A).absolutePath()).filePath(QStringLiteral("動画.mp4"));
        QStringList entries;
        if (fileBefore) {
            entries = {japanese, A}; // the last plays at start, so the made-up name goes first
            m_fx->writeFile(m_fx->listPath(), mark + WindowFixture::listBytes(entries));
        }
        auto w = m_fx->create({}, false);
        // Appending writes the list at once; closing writes it again.
        QVERIFY(w->addToPlaylist(B));
        // On a first start the list was empty, so B is then the only entry expected.
        entries << B;
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), expected + WindowFixture::listBytes(entries));
        QVERIFY(w->close());
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), expected + WindowFixture::listBytes(entries));
        // Cleared, an unmarked file is empty; a marked one keeps its mark.
        ModalWatcher yes;
        // close() does not destroy the window, which w still owns, so the command can run on it
        // afterwards.
        w->clearPlaylist();
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), expected);
    }

    // A failed open leaves index -1 although the list still has entries. The commands must treat
    // that like an empty list: no change, no question, no write.
    void afterAFailedOpenNothingIsSelected()
    {
        auto w = withList(0);
        ModalWatcher ok;
        w->addToPlaylist(fixturePath("notmedia.mp4"));
        w->playCurrentEntry();
        QCOMPARE(w->controls().playlistBox->currentIndex(), -1);
        const QStringList before = WindowFixture::items(w->controls().playlistBox);
        // Appending has already written the list, so the file must go before the three commands
        // are tried.
        forgetListFile();
        w->moveEntryUp();
        w->moveEntryDown();
        w->removeEntry();
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), before);
        QCOMPARE(ok.texts.size(), 1); // the open failure only: removing asked nothing
        QVERIFY(!listWritten());
    }

    void dropOnTheVideoAppendsAllAndPlaysTheLast()
    {
        auto w = m_fx->create({A}, false);
        // files() hands over ownership, and drop() gets only a raw pointer, so the data is held
        // here until the test ends.
        std::unique_ptr<QMimeData> data(files({B, QDir::tempPath(), C}));
        QVERIFY(drop(w->controls().videoPanel, data.get()));
        // Folders pass through like files.
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList({A, B, QDir::tempPath(), C}));
        QCOMPARE(w->controls().playlistBox->currentIndex(), 3);
        QCOMPARE(w->player().path(), C);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()),
                 WindowFixture::listBytes({A, B, QDir::tempPath(), C}));
    }

    void dropOfHundredsOfFilesKeepsListAndFileInStep()
    {
        auto w = m_fx->create({A}, false);
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many << m_fx->dir() + QStringLiteral("gone%1.mp4").arg(i);
        std::unique_ptr<QMimeData> data(files(many));
        ModalWatcher ok;
        QVERIFY(drop(w->controls().videoPanel, data.get()));
        // The last one does not exist: one message, and it leaves list and file together.
        QCOMPARE(ok.texts.size(), 1);
        // A and 300 dropped names make 301 entries. Only the last is opened; it fails and is taken
        // out, which leaves 300. The other missing names stay, since they were not tried.
        QCOMPARE(w->controls().playlistBox->count(), 300);
        QCOMPARE(w->controls().playlistBox->currentIndex(), -1);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()),
                 WindowFixture::listBytes(WindowFixture::items(w->controls().playlistBox)));
    }

    void entryDeletedFromDiskWhileListed()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath("copy.mp4");
        QVERIFY(QFile::copy(A, copy));
        // B comes last and is the entry selected at start, so the copy is listed without being the
        // current one when it is deleted.
        auto w = m_fx->create({copy, B}, false);
        QVERIFY(QFile::remove(copy));
        ModalWatcher ok;
        w->controls().playlistBox->setCurrentIndex(0);
        w->entryChosen();
        QCOMPARE(ok.texts.size(), 1);
        // The failed open takes the entry out of the box, and the next check shows that the file
        // follows at once, without waiting for close.
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{B});
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()), WindowFixture::listBytes({B}));
    }

    void dropOfNonFilesIsRefused()
    {
        auto w = m_fx->create({A}, false);
        QMimeData text;
        text.setText(QStringLiteral("just some text"));
        QVERIFY(!drop(w->controls().videoPanel, &text));
        QMimeData web;
        // This data does carry a URL, so having URLs is not enough for acceptance: they must name
        // local files.
        web.setUrls({QUrl(QStringLiteral("https://example.org/video.mp4"))});
        QVERIFY(!drop(w->controls().videoPanel, &web));
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A});
    }

    void dropTargetLifecycle()
    {
        QWidget panel;
        QWidget other;
        QStringList received;
        int calls = 0;
        FileDropTarget manager;
        manager.OnDropReceived = [&](QObject* sender, QWidget* control, const QStringList& names) {
            // A failing QCOMPARE returns from the lambda before calls is raised, so the count
            // checked below would be wrong too.
            QCOMPARE(sender, nullptr);
            QCOMPARE(control, &panel);
            received = names;
            ++calls;
        };
        // These files need not exist; the names are passed on as text.
        std::unique_ptr<QMimeData> data(files({"/tmp/a.mp4", "/tmp/b.mp4", "/tmp/c.mp4"}));

        // Detach of a control never attached changes nothing.
        manager.Detach(&panel);
        QVERIFY(!panel.acceptDrops());
        QVERIFY(!drop(&panel, data.get()));

        manager.Attach(&panel);
        manager.Attach(&panel); // twice: one registration
        QCOMPARE(manager.targetCount(), 1);
        QVERIFY(panel.acceptDrops());
        // A callback set after attaching is not the one the control calls.
        manager.OnDropReceived = [&](QObject*, QWidget*, const QStringList&) { QFAIL("new callback used"); };
        QVERIFY(drop(&panel, data.get()));
        QCOMPARE(calls, 1);
        QCOMPARE(received, QStringList({"/tmp/a.mp4", "/tmp/b.mp4", "/tmp/c.mp4"}));
        // Not attached: refused.
        QVERIFY(!drop(&other, data.get()));

        // One Detach is enough after two Attach calls, because the second added no registration.
        manager.Detach(&panel);
        QCOMPARE(manager.targetCount(), 0);
        QVERIFY(!panel.acceptDrops());
        QVERIFY(!drop(&panel, data.get()));
        // Still 1: neither the drop on the other widget nor the one after Detach reached the
        // callback.
        QCOMPARE(calls, 1);
    }

    void destroyingTheManagerRestoresTheControl()
    {
        QWidget panel;
        panel.setAcceptDrops(true); // the control's own setting comes back as it was
        {
            FileDropTarget manager;
            // Not detached by hand: the manager's destructor has to undo this while the panel,
            // declared outside the scope, is still alive.
            manager.Attach(&panel);
        }
        QVERIFY(panel.acceptDrops());
        std::unique_ptr<QMimeData> data(files({"/tmp/a.mp4"}));
        QVERIFY(!drop(&panel, data.get())); // a plain widget ignores drops
    }

    void longPathsArriveWhole()
    {
        // 5 + 300 + 4 = 309 characters, with a file name longer than common file systems allow, so
        // the path can only travel as text and must not be cut.
        const QString longPath = "/tmp/" + QString(300, QLatin1Char('x')) + ".mp4";
        QWidget panel;
        QStringList received;
        FileDropTarget manager;
        manager.OnDropReceived = [&](QObject*, QWidget*, const QStringList& names) { received = names; };
        manager.Attach(&panel);
        std::unique_ptr<QMimeData> data(files({longPath}));
        QVERIFY(drop(&panel, data.get()));
        QCOMPARE(received, QStringList{longPath});
    }
};

// Creates the application object that widgets need, then runs the private slots. The moc include
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
