// Pure helpers of the main window: path splitting, time text, volume curve, hand-over record.
#include "app/handover.h"
#include "platform/media/subtitlefiles.h"
#include "player/dials.h"
#include "player/pathsplit.h"
#include "player/timefmt.h"
#include "playlist/dropfile.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// Checks helpers that need no window: path splitting, time text, the volume curve, the hand-over
// record, dropped files and the search for subtitle files. Each runs from a table, a _data() slot
// giving the rows and the slot of the same name comparing one result per row. The tests share no
// state, so they can run in any order. The subtitle test alone touches the disk, in a temporary
// folder made anew for each row.
class TestLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows folder") << "D:\\movies\\a.mp4"
                                        << "D:\\movies"
                                        << "a.mp4";
        // The separator is normally dropped from the folder, but after a drive it stays: "D:"
        // without it would mean the current folder of that drive and not its root. The "/" of the
        // root row is kept for a like reason.
        QTest::newRow("drive root") << "D:\\a.mp4"
                                    << "D:\\"
                                    << "a.mp4";
        QTest::newRow("drive and name") << "D:a.mp4"
                                        << "D:"
                                        << "a.mp4";
        QTest::newRow("unc double backslash") << "\\\\a.mp4"
                                              << "\\\\"
                                              << "a.mp4";
        // An address is split after the colon of its scheme and not at its last slash, so the name
        // part still starts with "//".
        QTest::newRow("url") << "http://radio.example/live/stream.mp3"
                             << "http:"
                             << "//radio.example/live/stream.mp3";
        QTest::newRow("file url") << "file:///home/u/a.mp4"
                                  << "file:"
                                  << "///home/u/a.mp4";
        QTest::newRow("local path") << "/home/u/movies/a.mp4"
                                    << "/home/u/movies"
                                    << "a.mp4";
        QTest::newRow("root") << "/a.mp4"
                              << "/"
                              << "a.mp4";
        // Doubled separators stay with the folder, both of them, where a single one would be
        // dropped.
        QTest::newRow("double slash") << "/home//a.mp4"
                                      << "/home//"
                                      << "a.mp4";
        QTest::newRow("bare name") << "a.mp4"
                                   << ""
                                   << "a.mp4";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("trailing separator") << "/home/u/"
                                            << "/home/u"
                                            << "";
        // A colon splits local names too: the folder ends with "12:" and the name is what follows.
        // Joining the parts again must therefore not put a separator after a colon.
        QTest::newRow("colon in local name") << "/home/u/12:30.mp4"
                                             << "/home/u/12:"
                                             << "30.mp4";
    }
    void splitPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        const PathParts parts = ::splitPath(path);
        QCOMPARE(parts.folder, folder);
        QCOMPARE(parts.name, name);
    }

    void formatHms_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00";
        // Fractions are cut off and not rounded, or 59.99 would show as a full minute. In the next
        // row 3725.9 is 3600 + 2 * 60 + 5.9, shown as 1:02:05.
        QTest::newRow("59.99 truncates") << 59.99 << "0:00:59";
        QTest::newRow("1:02:05.9") << 3725.9 << "1:02:05";
        // Hours do not wrap into days and may take more than two digits: 360000 / 3600 = 100.
        QTest::newRow("100 hours") << 360000.0 << "100:00:00";
        // Truncated toward zero, with neither a minus sign nor a borrow from the minutes.
        QTest::newRow("just below zero") << -0.5 << "0:00:00";
    }
    void formatHms()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatHms(seconds), text);
    }

    void volumeCurve_data()
    {
        QTest::addColumn<int>("level");
        // The curve rises from -10000 at level 0 to 0 at level 100 and is far from straight: level
        // 50 gives -1875, not -5000. The steps shrink towards the top, from 898 between levels 0
        // and 1 to 18 between 99 and 100.
        QTest::addColumn<int>("volume");
        const int table[][2] = {{0, -10000}, {1, -9102},  {2, -8836},  {5, -8081}, {10, -6954},
                                {20, -5118}, {25, -4375}, {50, -1875}, {75, -625}, {90, -200},
                                {98, -36},   {99, -18},   {100, 0}};
        for (const auto& row : table)
            QTest::addRow("level %d", row[0]) << row[0] << row[1];
    }
    void volumeCurve()
    {
        QFETCH(int, level);
        QFETCH(int, volume);
        QCOMPARE(volumeForLevel(level), long(volume));
    }

    void handOverRecord_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/home/u/a.mp4";
        QTest::newRow("japanese") << "/home/u/動画/映画.mp4";
        // This character takes two UTF-16 units, so a size counted in characters would come out
        // too small and cut the text.
        QTest::newRow("outside the BMP") << QString::fromUtf8("/tmp/\xF0\x9F\x8E\xAC clip.mp4");
        // Names may start with what looks like a byte order mark; it is a character like any other.
        QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + "a.mp4";
        QTest::newRow("leading U+FFFE") << QString(QChar(0xFFFE)) + "a.mp4";
        QTest::newRow("only U+FEFF") << QString(QChar(0xFEFF));
    }
    void handOverRecord()
    {
        QFETCH(QString, path);
        const HandOverData data = makeHandOverData(path);
        QCOMPARE(data.dwData, 0u);
        // Code units, so a surrogate pair counts twice.
        QCOMPARE(data.cbData, std::uint32_t(2 * path.size() + 2));
        QCOMPARE(handOverText(data), std::optional<QString>(path));
    }

    void handOverRecordWithoutText_data()
    {
        QTest::addColumn<int>("cbData");
        QTest::newRow("cbData 0") << 0;
        QTest::newRow("only the NUL") << 2;
        QTest::newRow("one odd byte") << 1;
    }
    void handOverRecordWithoutText()
    {
        QFETCH(int, cbData);
        const char16_t text[] = u"abc";
        // The pointer leads to real characters in each row, so the size by itself must bring about
        // the result: 2 bytes have room for the NUL and nothing else, and 1 byte is not even one
        // unit. The answer is no value, not an empty path.
        HandOverData data{0, std::uint32_t(cbData), text};
        QCOMPARE(handOverText(data), std::nullopt);
    }

    void droppedPaths_data()
    {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QStringList>("paths");
        // The order of the drop is kept, b before a, and %20 is decoded into a space.
        QTest::newRow("files in order") << QByteArray("file:///tmp/b.mp4\r\nfile:///tmp/a%20b.mp4\r\n")
                                        << QStringList{"/tmp/b.mp4", "/tmp/a b.mp4"};
        QTest::newRow("web link left out")
            << QByteArray("https://example.org/v.mp4\r\nfile:///tmp/a.mp4") << QStringList{"/tmp/a.mp4"};
        // None of these names the file meant: it would be looked up in the working folder, in the
        // program's resources, or cut short at the NUL by the system.
        QTest::newRow("relative file URL left out")
            << QByteArray("file:a.mp4\r\nfile:///tmp/a.mp4") << QStringList{"/tmp/a.mp4"};
        QTest::newRow("resource path left out") << QByteArray("file::/icon.png\r\n") << QStringList();
        QTest::newRow("encoded NUL left out") << QByteArray("file:///tmp/a%00.mp4\r\n") << QStringList();
    }
    void droppedPaths()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(QStringList, paths);
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uriList);
        // A link that is refused drops out alone; the other files of the same drop still arrive.
        QCOMPARE(droppedFilePaths(&data), paths);
    }

    void sidecarSubtitles_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("present"); // files in the folder besides the media file
        QTest::addColumn<QStringList>("found");   // in the order they are offered
        // Names equal to the media file's come first, sorted, then those with a tag: film.en.ass
        // before film.ja.srt. The order in which the files were created has no influence.
        QTest::newRow("plain name first, then tagged by name")
            << "film.mkv" << QStringList{"film.ja.srt", "film.vtt", "film.en.ass", "film.srt"}
            << QStringList{"film.srt", "film.vtt", "film.en.ass", "film.ja.srt"};
        QTest::newRow("every format, any case") << "a.mp4" << QStringList{"a.SRT", "a.Ass", "a.ssa", "a.vtt"}
                                                << QStringList{"a.Ass", "a.SRT", "a.ssa", "a.vtt"};
        // Just the last suffix of the media name is taken off, leaving "my.film.2024". A subtitle
        // for "my.film" therefore belongs to another film.
        QTest::newRow("dots in the name")
            << "my.film.2024.mp4" << QStringList{"my.film.2024.srt", "my.film.srt", "my.film.2024.ja.srt"}
            << QStringList{"my.film.2024.srt", "my.film.2024.ja.srt"};
        // Near misses: a longer name, a foreign suffix, a further suffix after .srt, another name,
        // and an empty tag between two dots.
        QTest::newRow("other names and kinds left out")
            << "film.mkv"
            << QStringList{"film2.srt", "films.srt", "film.txt", "film.srt.bak", "other.srt", "film..srt"}
            << QStringList{};
        QTest::newRow("name without extension")
            << "film" << QStringList{"film.srt"} << QStringList{"film.srt"};
    }
    // Which subtitle files go with a media file is read from the folder by name alone.
    void sidecarSubtitles()
    {
        QFETCH(QString, media);
        QFETCH(QStringList, present);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        for (const QString& name : present + QStringList{media}) {
            QFile f(folder.filePath(name));
            // Opening for writing creates the empty file, which will do for a search by name. The
            // QFile closes at the end of each pass.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        for (const QString& name : found)
            expected << folder.filePath(name);
        QCOMPARE(media::sidecarSubtitleFiles(folder.filePath(media)), expected);
        // A folder that does not exist gives an empty list, not an error.
        QVERIFY(media::sidecarSubtitleFiles(folder.filePath("missing/film.mkv")).isEmpty());
    }
};

// Creates no application object, so tests added here must not need an event loop or widgets.
QTEST_APPLESS_MAIN(TestLogic)
#include "tst_logic.moc"
