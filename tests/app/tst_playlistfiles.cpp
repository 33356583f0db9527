// Other programs' playlists (M3U, M3U8, PLS) opened or dropped on the window: their entries join
// the list, the first of them plays; a list that leads nowhere adds nothing and says so.
#include "fixtures.h"
#include "input.h"
#include "modalwatcher.h"
#include "windowtest.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

// Writes playlists into a folder beside the media they name, gives them to a main window by a
// drop, a start argument, addToPlaylist() or the open dialog, and compares the rows of the
// playlist box and what the player then has open. writeList() and listed() belong together: the
// first makes the bytes, the second the entries that must come out of them, so a change to one
// needs the other. init() runs before each test and each data row, so the fixture, the folder and
// the link are made anew every time.
class TestPlaylistFiles : public QObject
{
    Q_OBJECT
private:
    // Assigning the next fixture in init() destroys the one before, after the new one is
    // constructed.
    std::unique_ptr<WindowFixture> m_fx;
    QString A, B, C;
    QString m_linked; // beside the list's folder, a link to A: reached by a relative entry

    // The slash at the end lets file names be appended as they are.
    QString listsDir() const { return m_fx->dir() + "lists/"; }
    // A list in `format` naming B, a missing file, C by its URL and the link by a relative path,
    // with comments between.
    QString writeList(const QString& format)
    {
        // B goes in as a plain UTF-8 path and C as an encoded file URL, so both spellings have to
        // lead to a local path.
        const QByteArray b = B.toUtf8();
        const QByteArray c = QUrl::fromLocalFile(C).toEncoded();
        QByteArray bytes;
        // File3 stands first here on purpose: the expected order B, C, link follows the numbers of
        // the keys, not the order of the lines. File4 names no existing file and must be left out.
        if (format == "pls")
            bytes = "[playlist]\r\nFile3=../linked.mp4\r\nTitle1=B\r\nFile1=" + b + "\r\nFile2=" + c +
                    "\r\nFile4=gone.mp4\r\nNumberOfEntries=4\r\nVersion=2\r\n";
        else
            bytes = "#EXTM3U\n#EXTINF:5,B\n" + b + "\ngone.mp4\n#EXTINF:-1,C\n" + c + "\n\n../linked.mp4\n";
        const QString path = listsDir() + QStringLiteral("リスト.") + format;
        WindowFixture::writeFile(path, bytes);
        return path;
    }
    // One answer for both formats: gone.mp4 is missing from it, and the relative entry appears as
    // the link's own path, with "lists/.." folded away and the link not replaced by its target A.
    QStringList listed() const { return {B, C, m_linked}; }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<WindowFixture>();
        A = fixturePath("clip_b.mp4");
        B = fixturePath("audio.m4a");
        C = fixturePath("tone.wav");
        QVERIFY(QDir().mkpath(listsDir()));
        m_linked = m_fx->dir() + "linked.mp4";
        // link() fails if the name is taken, so this counts on a fixture folder that has no
        // linked.mp4 yet.
        QVERIFY(QFile::link(A, m_linked));
    }

    void droppedListAddsItsEntries_data()
    {
        // The value is both the file's ending and the choice in writeList(), where all but "pls"
        // get the M3U text; the m3u and m3u8 rows thus differ in name only.
        QTest::addColumn<QString>("format");
        QTest::newRow("M3U") << "m3u";
        QTest::newRow("M3U8") << "m3u8";
        QTest::newRow("PLS") << "pls";
    }
    void droppedListAddsItsEntries()
    {
        QFETCH(QString, format);
        const QString list = writeList(format);
        auto w = m_fx->create({A}, false);
        ModalWatcher watcher;
        QVERIFY(drop(w->controls().videoPanel, QList<QUrl>{QUrl::fromLocalFile(list)}));
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A} + listed());
        // A holds row 0, so the first entry from the list is row 1.
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
        QCOMPARE(w->player().path(), B);
        QCOMPARE(w->player().state(), media::PlayerState::Playing);
        QCOMPARE(WindowFixture::readFile(m_fx->listPath()),
                 WindowFixture::listBytes(QStringList{A} + listed()));
        // The missing gone.mp4 is passed over without a message as long as other entries were
        // found.
        QCOMPARE(watcher.texts, QStringList());
    }

    void listsAmongOtherFilesDropped()
    {
        const QString list = writeList("m3u");
        auto w = m_fx->create({}, false);
        // The list unfolds in its place between the two files: A, B, C, link, C. C is there twice,
        // at rows 2 and 4, so only the row check below tells which of them is current.
        QVERIFY(drop(w->controls().videoPanel,
                     QList<QUrl>{QUrl::fromLocalFile(A), QUrl::fromLocalFile(list), QUrl::fromLocalFile(C)}));
        // The last dropped plays, as with files alone.
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A} + listed() + QStringList{C});
        QCOMPARE(w->controls().playlistBox->currentIndex(), 4);
        QCOMPARE(w->player().path(), C);
    }

    void listOnTheCommandLine()
    {
        const QString list = writeList("m3u8");
        // Written before the window is created, so that A is already in its list at the start.
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({A}));
        auto w = m_fx->create({list}, false);
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A} + listed());
        // The list's first entry plays, not its last.
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
        QCOMPARE(w->player().path(), B);
    }

    void listHandedOver()
    {
        // The hand-over of a second start goes through addToPlaylist, as the open dialog does.
        const QString list = writeList("pls");
        auto w = m_fx->create({A}, false);
        QVERIFY(w->addToPlaylist(list));
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A} + listed());
        QCOMPARE(w->controls().playlistBox->currentIndex(), 1);
    }

    void listChosenInTheOpenDialog()
    {
        const QString list = writeList("m3u");
        auto w = m_fx->create({}, false);
        bool typed = false;
        ModalPoller poller([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog has
            // no such child, and nothing would be typed.
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            // The poller may call again while the same dialog is still up; `typed` keeps the name
            // from being entered twice.
            if (!name || typed)
                return;
            typed = true;
            name->setText(list);
            // Queued, so the dialog is accepted from the event loop and not from within this
            // callback.
            QMetaObject::invokeMethod(name, &QLineEdit::returnPressed, Qt::QueuedConnection);
        });
        w->openFile();
        QVERIFY(typed);
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), listed());
        QCOMPARE(w->player().path(), B);
    }

    void listThatLeadsNowhere_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty with `size`: a sparse file of that size
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("ending"); // of the message, after the name and a break
        const QString nothing = QStringLiteral("には、リストに追加できるファイルがありません");
        QTest::newRow("missing files and comments")
            << QByteArray("#EXTM3U\n#EXTINF:1,x\ngone.mp4\n/nowhere/b.mp4\nfile:///nowhere/c.mp4\n")
            << qint64(0) << nothing;
        QTest::newRow("empty") << QByteArray() << qint64(0) << nothing;
        // The length is given because the first byte is NUL, where a plain C string would end.
        QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\x80\n\x7F\x02", 8) << qint64(0) << nothing;
        QTest::newRow("too large") << QByteArray() << qint64(64 * 1024 * 1024)
                                   << QStringLiteral("は大きすぎるため、プレイリストとして読み込めません");
    }
    void listThatLeadsNowhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, ending);
        const QString list = listsDir() + "empty.m3u";
        m_fx->writeFile(list, bytes);
        // The file was written empty and is grown here to 64 * 1024 * 1024 = 67108864 bytes,
        // without building them in memory.
        if (size > 0)
            QVERIFY(QFile::resize(list, size));
        auto w = m_fx->create({A}, false);
        const int generation = w->player().pipelineGeneration();
        // Removed once the window is up, so that a file found at the end can only have been
        // written by the drop.
        QFile::remove(m_fx->listPath());
        ModalWatcher ok;
        QVERIFY(drop(w->controls().videoPanel, QList<QUrl>{QUrl::fromLocalFile(list)}));
        QCOMPARE(ok.texts, QStringList{list + u'\r' + ending});
        QCOMPARE(ok.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A});
        QCOMPARE(w->player().pipelineGeneration(), generation); // nothing else played
        QVERIFY(!QFile::exists(m_fx->listPath()));              // nor written
    }

    void liveStreamListIsOneEntry()
    {
        const QString list = listsDir() + "live.m3u8";
        // The target duration tag marks an HLS media playlist, whose lines are pieces of one
        // stream. The segments don't exist here, so reading it as a plain list would add nothing;
        // the list's own path is the entry.
        m_fx->writeFile(list, "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg0.ts\n#EXTINF:4,\nseg1.ts\n");
        auto w = m_fx->create({A}, false);
        QVERIFY(w->addToPlaylist(list));
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList({A, list}));
    }
};

QTEST_MAIN(TestPlaylistFiles)
#include "tst_playlistfiles.moc"
