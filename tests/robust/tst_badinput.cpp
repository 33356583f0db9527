// Bad input: damaged media, paths that are no media files, paths the list cannot hold, a huge
// list file and absurd settings. The window never freezes or crashes and says what it refused.
#include "fixtures.h"
#include "input.h"
#include "modalwatcher.h"
#include "watchdog.h"
#include "windowtest.h"

#include "app/handover.h"
#include "platform/system/profilefile.h"
#include "widgets/knob.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The tests put the path in front of these endings and compare the whole text, so the carriage
// return between path and message is part of what is checked.
const QString Refused = QStringLiteral("\rは開けません");
const QString LineBreakRefused = QStringLiteral("\rは名前に改行を含むため、リストに追加できません");
const QString NameRefused = QStringLiteral("\rは名前の文字コードが正しくないため、リストに追加できません");

// True once the window's thread has run a posted call: it is not stuck in some wait.
bool answers(QObject* window)
{
    bool ran = false;
    // Queued although the caller is on the window's own thread: a direct call would run at once
    // and prove nothing, while a queued one runs only when the event loop gets to it.
    QMetaObject::invokeMethod(
        window, [&ran] { ran = true; }, Qt::QueuedConnection);
    // Runs the event loop while waiting. The result is false if the posted call has not run within
    // 10 s.
    return QTest::qWaitFor([&ran] { return ran; }, 10000);
}

// The ways a path reaches the window: at creation, in a message passed to a running window, or as
// a URL dropped on the video panel.
enum class Route
{
    Argument,
    HandOver,
    Drop,
};

// The names end up in the row labels. The data functions loop over this table, so each bad path is
// tried by each route.
const std::pair<const char*, Route> Routes[] = {
    {"argument", Route::Argument}, {"hand-over", Route::HandOver}, {"drop", Route::Drop}};

} // namespace

// Needed before Route can be a column type or be fetched with QFETCH. The macro has to stand at
// global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class TestBadInput : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the paths stored in data rows still exist when the rows
    // run. Data functions run before init(), which is why they put their files here and not into
    // m_fx.
    QTemporaryDir m_media; // damaged copies and odd files, made once
    // Replaced by init() before each row. The windows are locals of the test functions, so they
    // are gone by then.
    std::unique_ptr<WindowFixture> m_fx;
    QString A;

    // Offers `path` to a window whose list holds A the way `route` brings paths in, and lets it
    // try to play. `url` stands for the path in a drop.
    std::unique_ptr<MainWindow> offer(Route route, const QString& path, const QUrl& url)
    {
        // Written before the window is created, so that A is already in the list when the path
        // arrives.
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({A}));
        // Watches until the function returns, so creating the window counts too, not just the
        // offer.
        const UiWatchdog watchdog("offering " + path.toUtf8());
        if (route == Route::Argument)
            return m_fx->create({path});
        auto w = m_fx->create();
        if (route == Route::HandOver) {
            const HandOverData data = makeHandOverData(path);
            w->receiveHandOver(&data);
            w->entryChosen(); // the user picks what was handed over
        } else {
            drop(w->controls().videoPanel, {url});
        }
        return w;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<WindowFixture>();
        A = fixturePath("clip_b.mp4");
    }

    void damagedMediaPlaysOrIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList sources{"clip_b.mp4", "audio.m4a", "tone.wav"};
        for (const QString& name : sources) {
            const QByteArray whole = readFile(fixturePath(name));
            QVERIFY2(!whole.isEmpty(), qPrintable(fixturePath(name)));
            // Seeded from the file name and not from the clock: repeated runs of one build damage
            // the same bytes, and a failing row can be run again.
            QRandomGenerator random(qHash(name));
            // XOR with 1 to 255 changes the byte on every flip, as 0 is left out. Positions may
            // repeat, so 20 flips touch at most 20 bytes. `within` is capped at the file's size.
            // The generator is shared by reference, so the second call goes on where the first
            // stopped.
            const auto flipped = [&](int flips, qsizetype within) {
                QByteArray bytes = whole;
                for (int i = 0; i < flips; ++i)
                    bytes[random.bounded(int(std::min(within, bytes.size())))] ^=
                        char(1 + random.bounded(255));
                return bytes;
            };
            // The sources must have at least 100 bytes for the first cut. Of a 3,000-byte file,
            // "first third" keeps 1,000 bytes and "last tenth cut" keeps 2,700.
            const std::pair<const char*, QByteArray> damages[] = {
                {"first 100 bytes", whole.first(100)},
                {"first third", whole.first(whole.size() / 3)},
                {"last tenth cut", whole.first(whole.size() * 9 / 10)},
                {"20 bytes flipped", flipped(20, whole.size())},
                {"16 bytes of the first 4 KiB flipped", flipped(16, 4096)},
            };
            for (const auto& [damage, bytes] : damages) {
                const QString path = m_media.filePath(QStringLiteral("%1 %2").arg(damage, name));
                WindowFixture::writeFile(path, bytes);
                QTest::addRow("%s, %s", qPrintable(name), damage) << path;
            }
        }
    }
    void damagedMediaPlaysOrIsRefused()
    {
        QFETCH(QString, path);
        // Stands before the window, so messages shown during its start are collected as well, and
        // it outlives the window.
        ModalWatcher watcher;
        std::unique_ptr<MainWindow> w;
        {
            const UiWatchdog watchdog("opening and playing " + path.toUtf8());
            w = m_fx->create({path});
            letTimePass(1000);
        }
        QVERIFY(answers(w.get()));
        // Both outcomes are fine, since some damage can still be played, but message and list must
        // agree: one refusal and an empty list, or no message and the path as the only entry.
        if (!watcher.texts.isEmpty()) {
            QCOMPARE(watcher.texts, QStringList{path + Refused});
            QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList());
        } else {
            QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{path});
        }
        // And the window still plays a good file.
        const qsizetype messages = watcher.texts.size();
        QElapsedTimer timer;
        timer.start();
        {
            const UiWatchdog watchdog("opening a good file after " + path.toUtf8());
            QVERIFY(w->addToPlaylist(A));
            w->playCurrentEntry();
        }
        QCOMPARE(watcher.texts.size(), messages);
        // Checked without waiting: the good file has to be open when playCurrentEntry() returns.
        // The time goes into the failure text to tell a slow opening from a failed one.
        QVERIFY2(
            w->statusText(0) == QStringLiteral("640×360"),
            qPrintable(QStringLiteral("opened in %1 ms: %2").arg(timer.elapsed()).arg(w->statusText(0))));
        // The picture size only shows that the file was opened; a moving position shows that it
        // plays.
        QTRY_VERIFY(position(w.get()) > 0.2);
    }

    void pathsThatAreNoMediaFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Route>("route");
        const QString empty = m_media.filePath("empty.mp4");
        WindowFixture::writeFile(empty, {});
        const QString folder = m_media.filePath("folder.mp4");
        QDir().mkpath(folder);
        // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
        // here, so a plain open would freeze the window.
        const QString fifo = m_media.filePath("fifo.mp4");
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        const QString socketPath = m_media.filePath("socket.mp4");
        // bind() fails when the socket file already exists, so it is made only once per folder.
        if (!QFileInfo::exists(socketPath)) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array (108 bytes on Linux), so the temporary folder's path
            // has to be short enough for the name to fit.
            qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            ::close(fd); // the socket file stays
        }
        // /dev/null ends at once and /dev/zero never ends, so reading the latter to its end would
        // never finish. Six kinds by three routes make 18 rows.
        const std::pair<const char*, QString> kinds[] = {
            {"zero-byte file", empty},   {"folder", folder},         {"FIFO without a writer", fifo},
            {"UNIX socket", socketPath}, {"/dev/null", "/dev/null"}, {"/dev/zero", "/dev/zero"},
        };
        for (const auto& [kind, path] : kinds) {
            for (const auto& [routeName, route] : Routes)
                QTest::addRow("%s by %s", kind, routeName) << path << route;
        }
    }
    void pathsThatAreNoMediaFiles()
    {
        QFETCH(QString, path);
        QFETCH(Route, route);
        ModalWatcher watcher;
        auto w = offer(route, path, QUrl::fromLocalFile(path));
        QVERIFY(answers(w.get()));
        // Comparing the whole list of texts also rules out a second message for the same path.
        QCOMPARE(watcher.texts, QStringList{path + Refused});
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList{A});
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes({A}));
    }

    // Names the one-path-a-line list file cannot hold, or that no longer lead to their file: refused
    // with a message, the list and its file untouched, other paths of the same drop or start taken.
    void unlistablePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Route>("route");
        // Names are put together as bytes: a QString could not carry the invalid UTF-8 through to
        // the file system.
        const QByteArray folder = QFile::encodeName(m_media.path()) + '/';
        const QByteArray clip = readFile(fixturePath("clip_b.mp4"));
        const std::pair<const char*, QByteArray> names[] = {
            {"LF", "line\nfeed.mp4"},
            {"CR", "carriage\rreturn.mp4"},
            {"CR LF", "both\r\n.mp4"},
            {"invalid UTF-8", "bad\xff\xfe name.mp4"},
        };
        for (const auto& [kind, name] : names) {
            const std::string raw = (folder + name).toStdString();
            // Real files with these names, so only their names are wrong.
            std::filesystem::remove(raw);
            std::filesystem::copy_file(QFile::encodeName(fixturePath("clip_b.mp4")).toStdString(), raw);
            // Qt decodes names: invalid bytes become U+FFFD (in arguments, in dropped URLs).
            const QString path = QFile::decodeName(folder + name);
            // Encodes the raw bytes, so LF becomes %0A and 0xFF becomes %FF; the slashes stay as
            // separators.
            const QUrl url = QUrl::fromEncoded("file://" + (folder + name).toPercentEncoding("/"));
            // CR LF has to be replaced first: "both\r\n.mp4" is shown as "both↵.mp4", while
            // replacing the single characters first would give two arrows.
            const QString shown =
                QString(path).replace("\r\n", "↵").replace(u'\r', u'↵').replace(u'\n', u'↵');
            const QString message =
                shown + (qstrcmp(kind, "invalid UTF-8") == 0 ? NameRefused : LineBreakRefused);
            for (const auto& [routeName, route] : Routes)
                QTest::addRow("%s by %s", kind, routeName) << path << url << message << route;
        }
    }
    void unlistablePaths()
    {
        QFETCH(QString, path);
        QFETCH(QUrl, url);
        QFETCH(QString, message);
        QFETCH(Route, route);
        // Checks the test data itself: the dropped URL must decode to the same path the other
        // routes use, or the expected message would not fit the drop.
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), path);
        const QString b = fixturePath("audio.m4a");
        ModalWatcher watcher;
        m_fx->writeFile(m_fx->listPath(), WindowFixture::listBytes({A}));
        std::unique_ptr<MainWindow> w;
        // A is there from the start. Argument and drop bring a good file along with the bad one,
        // and it must be taken; the hand-over carries the bad path alone, so nothing is added.
        QStringList expected{A};
        if (route == Route::Argument) {
            w = m_fx->create({path, b});
            expected << b;
        } else if (route == Route::HandOver) {
            w = m_fx->create();
            const HandOverData data = makeHandOverData(path);
            w->receiveHandOver(&data);
        } else {
            w = m_fx->create();
            QVERIFY(drop(w->controls().videoPanel, {url, QUrl::fromLocalFile(b)}));
            expected << b;
        }
        QVERIFY(answers(w.get()));
        QCOMPARE(watcher.texts, QStringList{message});
        QCOMPARE(watcher.icons.value(0), QMessageBox::Information);
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), expected);
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes(expected));
        // Closing must not change the list file either, so it is compared once more afterwards.
        QVERIFY(w->close());
        QCOMPARE(readFile(m_fx->listPath()), WindowFixture::listBytes(expected));
    }

    void hugeListFile()
    {
        QStringList entries;
        const int count = 100000;
        // Stops one short, at 99,999 made-up entries; the real clip added below makes it 100,000.
        for (int i = 0; i + 1 < count; ++i)
            entries << QStringLiteral("/media/library/folder %1/film %2.mp4").arg(i / 100).arg(i);
        entries << fixturePath("long200.mp4"); // the last one plays at start, long enough not to end
        const QByteArray bytes = WindowFixture::listBytes(entries);
        m_fx->writeFile(m_fx->listPath(), bytes);
        ModalWatcher watcher;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<MainWindow> w;
        {
            const UiWatchdog watchdog("starting with a 100,000-entry list", std::chrono::seconds(120));
            w = m_fx->create();
        }
        // Taken before answers(), so the reported time covers only the start.
        const qint64 started = timer.elapsed();
        QVERIFY(answers(w.get()));
        qInfo("start with %d entries: %lld ms to an exposed window (%lld KiB list file)", count, started,
              qlonglong(bytes.size() / 1024));
        QCOMPARE(w->controls().playlistBox->count(), count);
        QCOMPARE(w->controls().playlistBox->currentIndex(), count - 1);
        QCOMPARE(w->player().path(), entries.last());
        QCOMPARE(watcher.texts, QStringList());
        // The user moves the last entry up one place, then back: two full writes.
        timer.restart();
        // Up and down again restores the order, which is why the file must equal the original
        // bytes at the end.
        w->moveEntryUp();
        w->moveEntryDown();
        qInfo("two moves (two list writes): %lld ms", timer.elapsed());
        QVERIFY(w->close());
        QCOMPARE(readFile(m_fx->listPath()), bytes);
    }

    // Each value is given to all eight keys at once. They include the limits of a 32-bit int, a
    // number too big even for 64 bits, and texts that are no number.
    void absurdSettings_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("huge") << QByteArray("2147483647");
        QTest::newRow("most negative") << QByteArray("-2147483648");
        QTest::newRow("negative") << QByteArray("-750");
        QTest::newRow("overflow") << QByteArray("99999999999999999999");
        QTest::newRow("hex all ones") << QByteArray("0xFFFFFFFF");
        QTest::newRow("hex huge") << QByteArray("$7FFFFFFF");
        QTest::newRow("hex junk") << QByteArray("0xZZ");
        QTest::newRow("text") << QByteArray("wide");
        QTest::newRow("empty") << QByteArray("");
    }
    void absurdSettings()
    {
        QFETCH(QByteArray, value);
        QByteArray ini;
        for (const char* section : {"form", "video", "keikoku"}) {
            ini += QByteArray("[") + section + "]\r\n";
            const QList<const char*> keys =
                qstrcmp(section, "form") == 0 ? QList<const char*>{"top", "left", "height", "width", "style"}
                : qstrcmp(section, "video") == 0 ? QList<const char*>{"sokudoVar", "onryoVar"}
                                                 : QList<const char*>{"OnOff"};
            for (const char* key : keys)
                ini += QByteArray(key) + '=' + value + "\r\n";
        }
        m_fx->writeFile(m_fx->iniPath(), ini);
        // A stored look outside the list is reported as designed; nothing else is.
        ModalWatcher watcher(QMessageBox::Close);
        auto w = m_fx->create();
        QVERIFY(answers(w.get()));
        QVERIFY2(watcher.texts.isEmpty() ||
                     watcher.texts == QStringList{QStringLiteral("スタイル「」が見つかりません。")},
                 qPrintable(watcher.texts.join(u'|')));
        const QRect available = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        const QString placed = QStringLiteral("%1,%2 %3x%4")
                                   .arg(frame.x())
                                   .arg(frame.y())
                                   .arg(frame.width())
                                   .arg(frame.height());
        // Whatever was stored, the window must be reachable and usable: at least partly on the
        // screen, no larger than its free area, and at least 100 by 100.
        QVERIFY2(available.intersects(frame), qPrintable(placed));
        QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
                 qPrintable(placed));
        QVERIFY2(w->width() >= 100 && w->height() >= 100, qPrintable(placed));
        for (const Knob* knob : {w->controls().rateDial, w->controls().volumeDial})
            QVERIFY(knob->Position() >= knob->Min() && knob->Position() <= knob->Max());

        // The close stores the window's real place.
        const QRect bounds = w->outerBounds();
        QVERIFY(w->close());
        const sys::ProfileFile saved(m_fx->iniPath());
        // These keys held the absurd value before, so a match shows that the close replaced it.
        QCOMPARE(saved.readInteger("form", "left", -1), bounds.left());
        QCOMPARE(saved.readInteger("form", "top", -1), bounds.top());
        QCOMPARE(saved.readInteger("form", "width", -1), bounds.width());
        QCOMPARE(saved.readInteger("form", "height", -1), bounds.height());
    }
};

// Supplies main() with the application object the windows need. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
