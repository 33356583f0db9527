// Pure helpers of the main window: path splitting, time text, volume curve, hand-over record.
#include "app/handover.h"
#include "playback/dials.h"
#include "playback/pathsplit.h"
#include "playback/timefmt.h"

#include <QTest>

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
        QTest::newRow("drive root") << "D:\\a.mp4"
                                    << "D:\\"
                                    << "a.mp4";
        QTest::newRow("drive and name") << "D:a.mp4"
                                        << "D:"
                                        << "a.mp4";
        QTest::newRow("unc double backslash") << "\\\\a.mp4"
                                              << "\\\\"
                                              << "a.mp4";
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
        QTest::newRow("colon in local name") << "/home/u/12:30.mp4"
                                             << "/home/u/12:"
                                             << "30.mp4";
    }
    void splitPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const PathParts parts = ::splitPath(path);
        QCOMPARE(parts.folder, folder);
        QCOMPARE(parts.name, name);
    }

    void formatHms_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00";
        QTest::newRow("59.99 truncates") << 59.99 << "0:00:59";
        QTest::newRow("1:02:05.9") << 3725.9 << "1:02:05";
        QTest::newRow("100 hours") << 360000.0 << "100:00:00";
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
        QTest::newRow("outside the BMP") << QString::fromUtf8("/tmp/\xF0\x9F\x8E\xAC clip.mp4");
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
        HandOverData data{0, std::uint32_t(cbData), text};
        QCOMPARE(handOverText(data), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestLogic)
#include "tst_logic.moc"
