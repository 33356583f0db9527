// The playlist's entries and current entry without a window: each command keeps the rows, the
// current row and the list file as the window's list shows them, and a drop-down list shown on
// the model reports the same current rows, in the same order, as one holding the entries itself.
#include "modalwatcher.h"
#include "playlist/playlist.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs each playlist command against a table of expected results, twice: on a Playlist with no
// box, and on one shown in a QComboBox. In the second run the same command is also given to a
// plain QComboBox, and the two boxes must report the same current rows in the same sequence. The
// list file serves as evidence too: it is deleted before the command, so its presence afterwards
// means the command wrote it. The remaining tests cover refused paths, changes that start in the
// box, and a box that lives longer than its playlist.
QByteArray listBytes(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& e : entries)
        bytes += e.toUtf8() + "\r\n";
    return bytes;
}

// The marker keeps a file that can't be opened from comparing equal to an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// "AB" becomes /m/A.mp4 and /m/B.mp4; an empty string gives an empty list.
QStringList letters(const QString& s)
{
    QStringList list;
    for (QChar c : s)
        list << QStringLiteral("/m/%1.mp4").arg(c);
    return list;
}

// Reads the rows through the box, so a box out of step with the playlist's own entries() shows up.
QStringList items(const QComboBox& box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemText(i);
    return list;
}

// A command as the window gives it.
void run(Playlist& list, const QString& command)
{
    // A failed check in here returns from run() only; the caller goes on to its own checks with
    // the failure already recorded.
    if (command == "append")
        QCOMPARE(list.append(QStringLiteral("/m/N.mp4")), Playlist::Added::Yes);
    else if (command == "up")
        list.moveCurrentUp();
    else if (command == "down")
        list.moveCurrentDown();
    else if (command == "remove")
        list.removeCurrent();
    else if (command == "drop")
        list.dropCurrent();
    else if (command == "clear")
        list.clear();
    else if (command == "advance")
        list.advance();
    else if (command == "retreat")
        list.retreat();
    else if (command == "select 5")
        list.select(5);
    else
        QFAIL(qPrintable(command));
}

// The same command on a drop-down list that holds the entries itself, as the list was kept before
// the model: the reference for the current rows a user's list reports.
void runOnPlainList(QComboBox& box, const QString& command)
{
    // Taken before anything changes, as the box moves its current row by itself when rows are
    // added or removed.
    const int i = box.currentIndex();
    if (command == "append") {
        // The first item put into an empty box becomes current at once, so the call after it
        // changes nothing then. With AB at row 0, the current row goes to 2.
        box.addItem(QStringLiteral("/m/N.mp4"));
        box.setCurrentIndex(box.count() - 1);
    } else if ((command == "up" && i > 0) || (command == "down" && i >= 0 && i < box.count() - 1)) {
        // For "up" on ABC at row 1, `to` is 0: the box holds AC after the removal and BAC after
        // the insertion. At the top or the end the guards fail, no later branch matches, and
        // nothing happens.
        const int to = command == "up" ? i - 1 : i + 1;
        const QString text = box.itemText(i);
        box.removeItem(i);
        box.insertItem(to, text);
        // Removing the current row has made the box choose another, so the moved entry has to be
        // made current again.
        box.setCurrentIndex(to);
    } else if (command == "remove" && i >= 0) {
        box.removeItem(i);
        // The row number stays and so falls on the next entry: row 1 of ABC leaves C at row 1. For
        // the last, row 2, the smaller of 2 and 1 gives the new last.
        if (box.count() > 0)
            box.setCurrentIndex(std::min(i, box.count() - 1));
    } else if (command == "drop") {
        box.removeItem(i);
        // The box picks a remaining row itself on removal, and this clears it; whatever it reports
        // on the way is part of the reference.
        box.setCurrentIndex(-1);
    } else if (command == "clear") {
        box.clear();
    } else if (command == "advance") {
        // None current, -1, also counts as before the last row and leads to 0; from row 2 of ABC
        // it wraps to 0.
        box.setCurrentIndex(i < box.count() - 1 ? i + 1 : 0);
    } else if (command == "retreat") {
        // Row 0 and none current are taken together: both lead to the last row, 2 in ABC.
        box.setCurrentIndex(i <= 0 ? box.count() - 1 : i - 1);
    } else if (command == "select 5") {
        // QComboBox takes a row past its end as none, so the index becomes -1.
        box.setCurrentIndex(5);
    }
}

} // namespace

// Nothing is shared between the tests: each makes its own temporary folder, box and playlist, so
// they can run in any order or alone.
class TestPlaylistModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commands_data()
    {
        QTest::addColumn<QString>("before"); // the entries, one letter each
        QTest::addColumn<int>("current");    // the current row before
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<bool>("written"); // the list file written with the entries after
        QTest::newRow("append to an empty list") << "" << -1 << "append"
                                                 << "N" << 0 << true;
        QTest::newRow("append selects the new last") << "AB" << 0 << "append"
                                                     << "ABN" << 2 << true;
        QTest::newRow("append with none current") << "AB" << -1 << "append"
                                                  << "ABN" << 2 << true;
        QTest::newRow("up") << "ABC" << 1 << "up"
                            << "BAC" << 0 << true;
        QTest::newRow("up at the top") << "ABC" << 0 << "up"
                                       << "ABC" << 0 << false;
        QTest::newRow("up with none current") << "ABC" << -1 << "up"
                                              << "ABC" << -1 << false;
        QTest::newRow("down") << "ABC" << 1 << "down"
                              << "ACB" << 2 << true;
        QTest::newRow("down at the end") << "ABC" << 2 << "down"
                                         << "ABC" << 2 << false;
        // Removals change the entries but are expected to leave the file unwritten, here as well
        // as for drop and clear below. Only appends and moves that really change the order write
        // it.
        QTest::newRow("remove the middle: the next") << "ABC" << 1 << "remove"
                                                     << "AC" << 1 << false;
        QTest::newRow("remove the last: the new last") << "ABC" << 2 << "remove"
                                                       << "AB" << 1 << false;
        QTest::newRow("remove the only one") << "A" << 0 << "remove"
                                             << "" << -1 << false;
        QTest::newRow("remove with none current") << "AB" << -1 << "remove"
                                                  << "AB" << -1 << false;
        // Unlike "remove", a drop selects no neighbour: the entry goes and the current row is -1.
        QTest::newRow("drop: none current") << "ABC" << 1 << "drop"
                                            << "AC" << -1 << false;
        QTest::newRow("drop the last") << "ABC" << 2 << "drop"
                                       << "AB" << -1 << false;
        QTest::newRow("clear") << "ABC" << 1 << "clear"
                               << "" << -1 << false;
        QTest::newRow("advance") << "ABC" << 1 << "advance"
                                 << "ABC" << 2 << false;
        QTest::newRow("advance wraps") << "ABC" << 2 << "advance"
                                       << "ABC" << 0 << false;
        QTest::newRow("advance from none") << "ABC" << -1 << "advance"
                                           << "ABC" << 0 << false;
        QTest::newRow("retreat") << "ABC" << 1 << "retreat"
                                 << "ABC" << 0 << false;
        QTest::newRow("retreat wraps") << "ABC" << 0 << "retreat"
                                       << "ABC" << 2 << false;
        QTest::newRow("retreat from none") << "ABC" << -1 << "retreat"
                                           << "ABC" << 2 << false;
        QTest::newRow("select past the end: none") << "ABC" << 1 << "select 5"
                                                   << "ABC" << -1 << false;
    }
    void commands()
    {
        QFETCH(QString, before);
        QFETCH(int, current);
        QFETCH(QString, command);
        QFETCH(QString, after);
        QFETCH(int, currentAfter);
        QFETCH(bool, written);
        const QStringList expected =
            command == "append" ? letters(after.chopped(1)) << "/m/N.mp4" : letters(after);

        for (const bool shown : {false, true}) {
            QTemporaryDir dir;
            const QString listPath = dir.filePath("kinovueCOMBO.txt");
            {
                // `f` closes at the end of this block, which flushes the entries to disk before
                // load() reads them.
                QFile f(listPath);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(listBytes(letters(before)));
            }
            // Declared before the playlist and therefore destroyed after it, the order that
            // listOutlivesThePlaylist() tests by itself.
            QComboBox box;
            QComboBox plain;
            Playlist list(shown ? &box : nullptr, listPath);
            list.load();
            QCOMPARE(list.entries(), letters(before));
            QCOMPARE(list.currentRow(), before.isEmpty() ? -1 : 0); // as a list filled at start
            list.select(current);
            QCOMPARE(list.currentRow(), current);
            // Load and select are done; from here on only the command can bring the file back.
            QFile::remove(listPath);

            plain.addItems(letters(before));
            plain.setCurrentIndex(current);
            // The spies start after both boxes are filled and on the same row, so they record the
            // command's changes and none from the preparation.
            QSignalSpy boxRows(&box, &QComboBox::currentIndexChanged);
            QSignalSpy plainRows(&plain, &QComboBox::currentIndexChanged);
            QSignalSpy modelRows(&list.model(), &PlaylistModel::currentRowChanged);

            run(list, command);
            const QString where = shown ? QStringLiteral("shown") : QStringLiteral("alone");
            // The message says which of the two runs failed, which the data row's name alone would
            // not.
            QVERIFY2(list.entries() == expected, qPrintable(where));
            QVERIFY2(list.currentRow() == currentAfter, qPrintable(where));
            QCOMPARE(list.count(), expected.size());
            QCOMPARE(list.current(), currentAfter >= 0 ? expected.at(currentAfter) : QString());
            QCOMPARE(QFile::exists(listPath), written);
            if (written)
                QCOMPARE(readFile(listPath), listBytes(expected));
            // The model says once for each change of its current row, and only then.
            if (currentAfter == current)
                QVERIFY(modelRows.isEmpty() || modelRows.last().at(0).toInt() == currentAfter);
            else
                QCOMPARE(modelRows.last().at(0).toInt(), currentAfter);
            // Without a box there is nothing to hold against the plain one.
            if (!shown)
                continue;
            QCOMPARE(items(box), expected);
            QCOMPARE(box.currentIndex(), currentAfter);
            QCOMPARE(box.currentText(), list.current());
            runOnPlainList(plain, command);
            QCOMPARE(items(plain), expected);
            // A spy is a list of the arguments of each emission, so this compares the whole
            // sequence, including rows reported between the start and the end, not just the final
            // one.
            QCOMPARE(boxRows, plainRows);
        }
    }

    // A refused path is reported, and the entries, the current one and the file stay as they were.
    void refusedPathChangesNothing_data()
    {
        // The list file holds one entry to a line, so a path with a line break in it would not
        // come back as one entry. U+FFFD stands where a name's bytes could not be decoded, and the
        // original bytes can't be had back from it.
        QTest::addColumn<QString>("path");
        QTest::newRow("line feed") << "/m/a\nb.mp4";
        QTest::newRow("carriage return") << "/m/a\rb.mp4";
        QTest::newRow("undecodable name") << QStringLiteral("/m/gone\uFFFD.mp4");
    }
    void refusedPathChangesNothing()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString listPath = dir.filePath("kinovueCOMBO.txt");
        QComboBox box;
        Playlist list(&box, listPath);
        QCOMPARE(list.append("/m/A.mp4"), Playlist::Added::Yes);
        QCOMPARE(list.append("/m/B.mp4"), Playlist::Added::Yes);
        // The second append left row 1 current. Going back to row 0 makes it visible if a refused
        // path still moves the selection to the last entry.
        list.select(0);
        // Read after the setup and compared at the end, so a rewrite with other content is
        // noticed.
        const QByteArray file = readFile(listPath);
        QSignalSpy rows(&list.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy boxRows(&box, &QComboBox::currentIndexChanged);
        ModalWatcher ok;
        QCOMPARE(list.append(path), Playlist::Added::Refused);
        QCOMPARE(ok.texts.size(), 1);
        QVERIFY(ok.texts.first().endsWith(QStringLiteral("リストに追加できません")));
        QCOMPARE(list.entries(), (QStringList{"/m/A.mp4", "/m/B.mp4"}));
        QCOMPARE(list.currentRow(), 0);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(readFile(listPath), file);
        // Not even an insertion that is taken back afterwards is allowed.
        QVERIFY(rows.isEmpty());
        QVERIFY(boxRows.isEmpty());
    }

    // The list's own edits and the user's choice there reach the playlist.
    void listEditsAndChoicesReachThePlaylist()
    {
        QTemporaryDir dir;
        QComboBox box;
        Playlist list(&box, dir.filePath("kinovueCOMBO.txt"));
        // addItem() inserts through the model the box is shown on, so the entry reaches the
        // playlist without append().
        box.addItem("/m/A.mp4");
        box.addItem("/m/B.mp4");
        QCOMPARE(list.entries(), (QStringList{"/m/A.mp4", "/m/B.mp4"}));
        // The first item added became current by itself; the second did not move it.
        QCOMPARE(list.currentRow(), 0);
        box.setCurrentIndex(1); // as a user's pick sets it before activated()
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(list.current(), QStringLiteral("/m/B.mp4"));
        // Clearing the box removes the rows from the shared model, so the playlist is emptied with
        // it.
        box.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.currentRow(), -1);
        QCOMPARE(list.current(), QString());
    }

    // The list outlives the playlist (the window's controls go after its members).
    void listOutlivesThePlaylist()
    {
        QTemporaryDir dir;
        // Outside the inner block, so that the box is still there when the playlist goes.
        QComboBox box;
        {
            Playlist list(&box, dir.filePath("kinovueCOMBO.txt"));
            QCOMPARE(list.append("/m/A.mp4"), Playlist::Added::Yes);
            QCOMPARE(box.count(), 1);
        }
        // The entries lived in the playlist's model, so the box is left with no rows.
        QCOMPARE(box.count(), 0);
        // Row 0 no longer exists, so the box must answer with none instead of reaching for the
        // model it had.
        box.setCurrentIndex(0);
        QCOMPARE(box.currentIndex(), -1);
    }
};

// Makes the application object that the combo boxes need, then runs the private slots. The moc
// file is included below because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestPlaylistModel)
#include "tst_playlistmodel.moc"
