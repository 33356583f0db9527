// Subtitle and audio tracks of a rendered file: the subtitle text painted over the picture in
// the video window at its time (and never into the frames a capture reads), the track list
// with its tags, and the audio track switch heard on the test sound server's monitor.
#include "barcode.h"
#include "mediatest.h"
#include "monitorrecorder.h"
#include "platform/media/subtitles_p.h"
#include "platform/media/videowindow.h"
#include "pulseserver.h"

#include <QApplication>
#include <QTest>

#include <cmath>

using namespace media;
using mediatest::GraphFixture;

namespace {

// The lower part of the picture, where subtitles are painted; the barcode strip is at the top.
QRect subtitleBand(const QRect& picture)
{
    return QRect(picture.left(), picture.top() + picture.height() * 6 / 10, picture.width(),
                 picture.height() * 4 / 10);
}

// The light pixels of `area` (subtitle text; the fixtures' picture is dark grey there) and
// their bounding box.
struct Light
{
    int count = 0;
    QRect box;
};

Light lightIn(const QImage& image, const QRect& area)
{
    Light light;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200) {
                ++light.count;
                light.box |= QRect(x, y, 1, 1);
            }
    return light;
}

// A renderer whose window shows a fixture in an owner of the given size, as the player does.
struct Shown : GraphFixture
{
    QWidget owner;
    explicit Shown(const QString& fixture, QSize size = QSize(640, 360)) : GraphFixture(fixture)
    {
        owner.resize(size);
        owner.show();
        graph->videoWindow()->putOwner(&owner);
        graph->videoWindow()->setWindowPosition(0, 0, size.width(), size.height());
    }
    QRect picture() const { return graph->videoWindow()->pictureRect(); }
    // Shows the frame at `seconds` while stopped; false when it does not come.
    bool showAt(double seconds)
    {
        graph->seek(seconds);
        graph->stopWhenReady();
        const int frame = frameAt(seconds);
        // Within a frame: Matroska keeps milliseconds.
        if (QTest::qWaitFor(
                [&] { return std::abs(readBarcode(owner.grab().toImage(), picture()) - frame) <= 1; }, 5000))
            return true;
        qWarning("frame %d shown, %d wanted", readBarcode(owner.grab().toImage(), picture()), frame);
        return false;
    }
    Light textShown() { return lightIn(owner.grab().toImage(), subtitleBand(picture())); }
};

std::vector<TrackInfo> tracksOf(FilterGraph& graph, TrackKind kind)
{
    std::vector<TrackInfo> list;
    for (const TrackInfo& track : graph.tracks())
        if (track.kind == kind)
            list.push_back(track);
    return list;
}

} // namespace

class TestTracks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textAtItsTime_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("file"); // a subtitle file added to the graph
        QTest::addColumn<int>("choice");   // the subtitle track chosen; -2: none chosen
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<QList<bool>>("shown"); // text at those times, in that order
        const QString mkv = QStringLiteral("subs.mkv");
        // subs.mkv: "eng" from 3.0 to 4.0 s; "jpn", the default track, from 0.0 to 2.5 s.
        QTest::newRow("default track")
            << mkv << QString() << -2 << QList<double>{1.05, 3.55, 0.55} << QList<bool>{true, false, true};
        QTest::newRow("first track chosen")
            << mkv << QString() << 0 << QList<double>{1.05, 3.55, 3.15} << QList<bool>{false, true, true};
        QTest::newRow("none") << mkv << QString() << -1 << QList<double>{1.05, 3.55}
                              << QList<bool>{false, false};
        QTest::newRow("SubStation in Matroska")
            << QStringLiteral("subs_ass.mkv") << QString() << -2 << QList<double>{1.05} << QList<bool>{true};
        QTest::newRow("MP4 timed text")
            << QStringLiteral("subs_tx3g.mp4") << QString() << -2 << QList<double>{1.05} << QList<bool>{true};
        QTest::newRow("SubRip file") << QStringLiteral("sidecar.mp4") << QStringLiteral("sidecar.srt") << -2
                                     << QList<double>{1.05} << QList<bool>{true};
        QTest::newRow("SubStation file") << QStringLiteral("sidecar.mp4") << QStringLiteral("sidecar.ja.ass")
                                         << -2 << QList<double>{1.5} << QList<bool>{true};
    }
    // The window paints the cue that covers the frame on show, and nothing where no cue does;
    // the frame a capture reads stays as the file has it.
    void textAtItsTime()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, file);
        QFETCH(int, choice);
        QFETCH(QList<double>, seconds);
        QFETCH(QList<bool>, shown);
        Shown s(fixture);
        QVERIFY(succeeded(s.rendered));
        if (!file.isEmpty())
            QCOMPARE(s.graph->addSubtitleFile(fixturePath(file)), S_OK);
        if (choice != -2)
            QCOMPARE(s.graph->selectTrack(TrackKind::Subtitle, choice), S_OK);
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            const QByteArray at = QByteArray::number(seconds[i]) + " s";
            QVERIFY2(s.showAt(seconds[i]), at.constData());
            if (shown[i])
                QTRY_VERIFY2(s.textShown().count > 200, at.constData());
            else
                QVERIFY2(s.textShown().count == 0,
                         (at + ": " + QByteArray::number(s.textShown().count)).constData());
            const QImage frame = mediatest::currentImage(*s.graph);
            QCOMPARE(lightIn(frame, subtitleBand(frame.rect())).count, 0);
        }
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("plain");
        QTest::newRow("tags") << "<b>太字</b>と<i>斜体</i>"
                              << "太字と斜体";
        QTest::newRow("entities") << "a &lt;b&gt; &amp;amp; &quot;c&quot; &apos;d&apos;"
                                  << "a <b> &amp; \"c\" 'd'";
        QTest::newRow("numeric references") << "&#26085;&#x672C;"
                                            << "日本";
        QTest::newRow("SubStation overrides and breaks") << "{\\an8}上{\\i1}の\\N下"
                                                         << "上の\n下";
        QTest::newRow("line breaks kept") << "one\n<u>two</u>"
                                          << "one\ntwo";
    }
    // Subtitle text as the parsers give it (pango markup) is shown as plain text.
    void plainText()
    {
        QFETCH(QString, markup);
        QFETCH(QString, plain);
        QCOMPARE(plainFromMarkup(markup), plain);
    }

    void fileCharsets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("SubRip in UTF-8") << "sidecar.srt";
        QTest::newRow("SubRip in Shift_JIS") << "sjis.srt";
        QTest::newRow("SubStation in Shift_JIS") << "sjis.ass";
    }
    // Subtitle files in the character sets they come in: Japanese text that is not UTF-8 is read
    // as Shift_JIS.
    void fileCharsets()
    {
        QFETCH(QString, file);
        SubtitleTrack track(fixturePath(file));
        QVERIFY(loadSubtitleFile(fixturePath(file), track));
        QCOMPARE(track.textAt(GST_SECOND),
                 file == "sidecar.srt" ? QStringLiteral("SIDECAR") : QStringLiteral("日本語"));
        QCOMPARE(track.textAt(3 * GST_SECOND), QString());
    }

    // The text's size follows the picture's: twice the picture, twice the text.
    void textScalesWithPicture()
    {
        Shown s(QStringLiteral("subs.mkv"));
        QVERIFY(s.showAt(1.05));
        QTRY_VERIFY(s.textShown().count > 200);
        const QRect small = s.textShown().box;
        s.owner.resize(1280, 720);
        s.graph->videoWindow()->setWindowPosition(0, 0, 1280, 720);
        QTRY_COMPARE(s.picture().size(), QSize(1280, 720));
        QTRY_VERIFY(std::abs(s.textShown().box.height() - 2 * small.height()) <= small.height() / 5);
        const QRect large = s.textShown().box;
        QVERIFY2(std::abs(large.width() - 2 * small.width()) <= small.width() / 5,
                 qPrintable(QStringLiteral("%1 then %2 wide").arg(small.width()).arg(large.width())));
        // Centred, near the bottom.
        QVERIFY(std::abs(large.center().x() - 640) <= 8);
        QVERIFY(large.bottom() > 720 * 8 / 10);
    }

    // The file's tracks with their tags; the default subtitle track is the one chosen until
    // another is; a subtitle file comes after the file's own tracks.
    void trackList()
    {
        GraphFixture p(QStringLiteral("subs.mkv"));
        QVERIFY(succeeded(p.rendered));
        QVERIFY(succeeded(p.graph->stopWhenReady()));
        mediatest::currentImage(*p.graph);
        QTRY_COMPARE(tracksOf(*p.graph, TrackKind::Subtitle).size(), size_t(2));
        QTRY_COMPARE(tracksOf(*p.graph, TrackKind::Subtitle)[1].language, QStringLiteral("ja"));
        auto audio = tracksOf(*p.graph, TrackKind::Audio);
        QCOMPARE(audio.size(), size_t(2));
        QTRY_COMPARE(tracksOf(*p.graph, TrackKind::Audio)[1].language, QStringLiteral("ja"));
        audio = tracksOf(*p.graph, TrackKind::Audio);
        QCOMPARE(audio[0].language, QStringLiteral("en"));
        QVERIFY(audio[0].selected && !audio[1].selected);
        auto text = tracksOf(*p.graph, TrackKind::Subtitle);
        QCOMPARE(text[0].language, QStringLiteral("en"));
        QCOMPARE(text[1].title, QStringLiteral("Japanese"));
        QVERIFY(!text[0].selected && text[1].selected);

        QCOMPARE(p.graph->addSubtitleFile(fixturePath(QStringLiteral("sidecar.srt"))), S_OK);
        QCOMPARE(p.graph->addSubtitleFile(fixturePath(QStringLiteral("notmedia.mp4"))),
                 VFW_E_UNSUPPORTED_STREAM);
        text = tracksOf(*p.graph, TrackKind::Subtitle);
        QCOMPARE(text.size(), size_t(3));
        QCOMPARE(text[2].file, fixturePath(QStringLiteral("sidecar.srt")));
        QVERIFY(text[1].selected && !text[2].selected);
        QCOMPARE(p.graph->selectTrack(TrackKind::Subtitle, 2), S_OK);
        text = tracksOf(*p.graph, TrackKind::Subtitle);
        QVERIFY(!text[1].selected && text[2].selected);
        QCOMPARE(p.graph->selectTrack(TrackKind::Subtitle, -1), S_OK);
        for (const TrackInfo& track : tracksOf(*p.graph, TrackKind::Subtitle))
            QVERIFY(!track.selected);
        QCOMPARE(p.graph->selectTrack(TrackKind::Subtitle, 3), E_INVALIDARG);
        QCOMPARE(p.graph->selectTrack(TrackKind::Audio, -1), E_INVALIDARG);
        QCOMPARE(p.graph->selectTrack(TrackKind::Audio, 1), S_OK);
        audio = tracksOf(*p.graph, TrackKind::Audio);
        QVERIFY(!audio[0].selected && audio[1].selected);
    }

    // Without a file's own subtitle tracks, the first subtitle file added shows at once.
    void subtitleFileShowsByDefault()
    {
        Shown s(QStringLiteral("sidecar.mp4"));
        QVERIFY(s.showAt(0.5));
        QCOMPARE(s.textShown().count, 0);
        QCOMPARE(s.graph->addSubtitleFile(fixturePath(QStringLiteral("sidecar.srt"))), S_OK);
        QTRY_VERIFY(s.textShown().count > 200);
    }

    void audioSwitch_data()
    {
        QTest::addColumn<bool>("running"); // switched while running, or while paused
        QTest::newRow("running") << true;
        QTest::newRow("paused") << false;
    }
    // The other audio track is heard from where the graph was, without opening the file again.
    void audioSwitch()
    {
        QFETCH(bool, running);
        if (!PulseServer::available() || !MonitorRecorder::available())
            QSKIP("the sound server and parec are needed");
        PulseEnvironment env;
        PulseServer server(env, {PulseServer::nullSink(2)});
        QVERIFY2(server.waitReady(), server.output().constData());
        MonitorRecorder recorder;
        QVERIFY2(recorder.started(), recorder.errors().constData());

        Shown s(QStringLiteral("subs.mkv"));
        QVERIFY(succeeded(s.rendered));
        QCOMPARE(s.graph->run(), S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(soundIn(recorder.left(), 0.01f).length() > MonitorSampleRate / 2, 10000);
        const double tone = frequencyIn(recorder.left(), soundIn(recorder.left(), 0.01f));
        QVERIFY2(std::fabs(tone - 440) <= 10, QByteArray::number(tone).constData());

        if (!running)
            QCOMPARE(s.graph->pause(), S_OK);
        const double before = s.graph->currentPosition();
        QCOMPARE(s.graph->selectTrack(TrackKind::Audio, 1), S_OK);
        if (!running) {
            QVERIFY(std::fabs(s.graph->currentPosition() - before) < 0.05);
            QCOMPARE(s.graph->run(), S_OK);
        }
        // Past the sink's latency, what is heard is the second track, from where the first left.
        const size_t from = recorder.left().size() + MonitorSampleRate / 2;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.left().size() > from + MonitorSampleRate, 10000);
        const std::vector<float> after(recorder.left().begin() + long(from),
                                       recorder.left().begin() + long(from + MonitorSampleRate));
        const double switched = frequencyIn(after, soundIn(after, 0.01f));
        QVERIFY2(std::fabs(switched - 1000) <= 20, QByteArray::number(switched).constData());
        const double position = s.graph->currentPosition();
        QVERIFY2(position >= before && position < before + 3.0,
                 qPrintable(QStringLiteral("%1 then %2").arg(before).arg(position)));
    }
};

QTEST_MAIN(TestTracks)
#include "tst_tracks.moc"
