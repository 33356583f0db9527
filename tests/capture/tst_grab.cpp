// Grabs in every capture mode: the exact frame, the status lines, the failure reports, and the
// media probe's streams and kept frames.
#include "capture/grabtext.h"
#include "capturetest.h"
#include "platform/media/probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The status texts end with a space, and the tests compare whole lines, so that space must be kept
// in each expected string.
const QString Vmr9Start = QStringLiteral("VMR9を利用してキャプチャを開始します ");

QString loading(const QString& path)
{
    return QStringLiteral("読み込みを開始します ") + path + QLatin1Char(' ');
}

// The codes the failure lines show (Windows' for the same situations).
constexpr qint64 FileNotFound = qint32(0x80070002u);
// The cast to qint32 comes before the widening to qint64 so that the code is negative, as it is
// printed: 0x80040240 becomes -2147220928. Without it the expected line would hold 2147746368.
constexpr qint64 UnknownFileType = qint32(0x80040240u);

// An empty reason still keeps its separator, so failure({}, 0) has two spaces before the 0. The
// rows for streams that MEDIA refuses depend on this.
QString failure(const QString& reason, qint64 code)
{
    return QStringLiteral("キャプチャ失敗 ") + reason + QLatin1Char(' ') + QString::number(code) +
           QLatin1Char(' ');
}

// The probe's 24-bit frame at t, scaled to width x height.
QImage detectorFrame(media::MediaProbe& det, double t, int width, int height)
{
    const media::Result<QImage> image = det.frame(t, QSize(width, height));
    // An error becomes a null image. Callers compare the size before they read the barcode, so a
    // failed frame stops the test at the size check.
    return image ? *image : QImage();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so every row gets its own controller
// and window. Rows can therefore run alone or in any order.
class TestGrab : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<capture::CaptureController> m_capture;
    // Taken from m_capture in init() and not deleted here. cleanup() leaves it set, so it must not
    // be used between cleanup() and the next init().
    CaptureWindow* m_form = nullptr;

private Q_SLOTS:
    void init()
    {
        m_capture = std::make_unique<capture::CaptureController>(nullptr);
        m_form = m_capture->captureWindow();
        // Tests that set no mode of their own, such as audioOnlyInRendererMode(), run in this one,
        // which the data rows call VMR9.
        m_capture->setMode(capture::Mode(0));
    }
    void cleanup() { m_capture.reset(); }

    void exactFrame_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QSize>("size");
        const char* names[] = {"VMR9", "VMR7", "VIDEO", "MEDIA"};
        // The times sit inside frames and close to their ends. At 30 frames a second 0.0333 s is
        // still frame 0 (0.999), 1.51 s is frame 45 (45.3), 2.999 s is frame 89 (89.97) and 3.99 s
        // is frame 119 (119.7), so rounding to the nearest frame would fail.
        for (int mode = 0; mode < 4; ++mode)
            for (double t : {0.0, 0.0333, 1.0, 1.51, 2.999, 3.99})
                QTest::addRow("%s at %.4f", names[mode], t) << mode << t << QSize(1280, 720);
    }
    // The frame that contains the time, whatever mode makes it.
    void exactFrame()
    {
        QFETCH(int, mode);
        QFETCH(double, seconds);
        QFETCH(QSize, size);
        m_capture->setMode(capture::Mode(mode));
        StatusLog log(m_form);
        QVERIFY(m_capture->captureFrame(fixturePath("clip720.mp4"), seconds));
        QVERIFY(m_form->isVisible());
        const QImage picture = m_form->Image1->picture();
        QCOMPARE(picture.size(), size);
        QCOMPARE(readBarcode(picture), frameAt(seconds));
        // value() gives an empty string for an index out of range, so a grab that logged nothing
        // fails the comparison instead of reading outside the list.
        QCOMPARE(log.lines.value(log.lines.size() - 1), QStringLiteral("キャプチャ完了 "));
    }

    // The designed status lines of a completed grab, per strategy (sizes from the DIB formats).
    void statusSequence_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        const QString path = fixturePath("clip720.mp4");
        // This is the 1.5 s that statusSequence() passes to captureFrame(), written as
        // h:mm:ss.zzz. Change both together.
        const QString cue = QStringLiteral("キャプチャ位置調整 0:00:01.500 ");
        const QString done = QStringLiteral("キャプチャ完了 ");
        const QString convert = QStringLiteral("ビットマップ変換中 ");
        // The byte count is a 40-byte header plus the rows: 40 + 1280 * 720 * 4 = 3686440.
        QTest::newRow("VMR9, 32-bit")
            << 0 << QStringList{Vmr9Start, loading(path), cue, QStringLiteral("キャプチャ中 3686440 Byte "),
                                convert,   done};
        QTest::newRow("VMR7, 32-bit") << 1
                                      << QStringList{QStringLiteral("VMR7を利用してキャプチャを開始します "),
                                                     loading(path),
                                                     cue,
                                                     QStringLiteral("キャプチャ中 3686440 Byte "),
                                                     convert,
                                                     done};
        // Three bytes a pixel here: 40 + 1280 * 720 * 3 = 2764840.
        QTest::newRow("VIDEO, 24-bit")
            << 2
            << QStringList{QStringLiteral("ビデオレンダラを利用してキャプチャを開始します "),
                           loading(path),
                           cue,
                           QStringLiteral("キャプチャ中 2764840 Byte "),
                           convert,
                           done};
        // This mode also has no line naming a renderer, so its list begins with the loading line.
        QTest::newRow("MEDIA, no cue line")
            << 3 << QStringList{loading(path), QStringLiteral("キャプチャ中 2764840 Byte "), convert, done};
    }
    void statusSequence()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        m_capture->setMode(capture::Mode(mode));
        StatusLog log(m_form);
        QVERIFY(m_capture->captureFrame(fixturePath("clip720.mp4"), 1.5));
        QCOMPARE(log.lines, lines);
        // The bar must still show the last logged line after captureFrame() returns.
        QCOMPARE(m_form->StatusBar1->currentMessage(), QStringLiteral("キャプチャ完了 "));
    }

    // Failures leave the previous frame, show the window with the report, and return false.
    void failureReports_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        const QString missing = fixturePath("no-such-file.mp4");
        const QString text = fixturePath("notmedia.mp4");
        const QString sar = fixturePath("sar43.mp4");
        // The path appears twice: in the loading line and again inside the failure reason, ahead
        // of the code.
        QTest::newRow("VMR9, missing file")
            << 0 << missing
            << QStringList{Vmr9Start, loading(missing),
                           failure(QStringLiteral("読み込み失敗 ") + missing, FileNotFound)};
        QTest::newRow("VMR9, not a media file")
            << 0 << text
            << QStringList{Vmr9Start, loading(text),
                           failure(QStringLiteral("読み込み失敗 ") + text, UnknownFileType)};
        QTest::newRow("MEDIA, missing file")
            << 3 << missing
            << QStringList{loading(missing),
                           failure(QStringLiteral("読み込み失敗 ") + missing, FileNotFound)};
        QTest::newRow("MEDIA, not a media file")
            << 3 << text
            << QStringList{loading(text), failure(QStringLiteral("読み込み失敗 ") + text, UnknownFileType)};
        // The detector takes only progressive video with square pixels; other files fail
        // without a code.
        QTest::newRow("MEDIA, VideoInfo2 stream") << 3 << sar << QStringList{loading(sar), failure({}, 0)};
        // The loading line comes first even for a refused stream, because the file itself opens
        // and the refusal follows.
        const QString interlaced = fixturePath("interlaced.mp4");
        QTest::newRow("MEDIA, interlaced stream")
            << 3 << interlaced << QStringList{loading(interlaced), failure({}, 0)};
        QTest::newRow("MEDIA, audio only") << 3 << fixturePath("audio.m4a")
                                           << QStringList{loading(fixturePath("audio.m4a")), failure({}, 0)};
    }
    void failureReports()
    {
        QFETCH(int, mode);
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        // A good grab in mode 0 first puts a known frame in the window, whatever mode the row then
        // tests. Without it there would be no previous frame to find unchanged at the end.
        m_capture->setMode(capture::Mode(0));
        QVERIFY(m_capture->captureFrame(fixturePath("clip720.mp4"), 1.0));
        // Hidden here so that the visibility check below proves that the failed grab showed the
        // window, not the good one before it.
        m_form->hide();
        m_capture->setMode(capture::Mode(mode));
        // Created after the good grab, so that the compared lines are those of the failing grab
        // alone.
        StatusLog log(m_form);
        QVERIFY(!m_capture->captureFrame(file, 0.5));
        QCOMPARE(log.lines, lines);
        QVERIFY(m_form->isVisible());
        // Frame 30 is the one grabbed at 1.0 s. The failed request was for 0.5 s, which would be
        // frame 15.
        QCOMPARE(readBarcode(m_form->Image1->picture()), 30);
    }

    // An audio-only file renders, but its graph has no picture to give.
    void audioOnlyInRendererMode()
    {
        StatusLog log(m_form);
        QVERIFY(!m_capture->captureFrame(fixturePath("audio.m4a"), 0.5));
        // Just the start of the line is compared, so the reason and code of this failure are left
        // open.
        QVERIFY2(log.lines.value(log.lines.size() - 1).startsWith(QStringLiteral("キャプチャ失敗 ")),
                 qPrintable(log.lines.join(QLatin1Char('|'))));
        // The picture is null because this controller has made no earlier grab; after a good one
        // the old frame would stay, as failureReports() checks.
        QVERIFY(m_form->Image1->picture().isNull());
    }

    // The renderers take non-square pixels (shown widened); only the detector refuses them.
    void nonSquarePixelsInRendererMode()
    {
        QVERIFY(m_capture->captureFrame(fixturePath("sar43.mp4"), 0.5));
        // The stored picture is 320 x 240 with 4:3 pixels: 320 * 4 / 3 = 426.67, rounded to 427.
        // The height is unchanged.
        QCOMPARE(m_form->Image1->picture().size(), QSize(427, 240));
        QCOMPARE(readBarcode(m_form->Image1->picture()), 15);
    }

    // Interlaced DVD-like material in the renderer modes: the frame that contains the time,
    // widened to square pixels, and in VMR9 (the frame converted on request) deinterlaced.
    void interlacedInRendererModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("seconds");
        const char* names[] = {"VMR9", "VMR7", "VIDEO"};
        // Stops before mode 3, which refuses this file; failureReports_data() covers that case.
        for (int mode = 0; mode < 3; ++mode)
            for (double t : {0.0, 0.5, 0.99})
                QTest::addRow("%s at %.2f", names[mode], t) << mode << t;
    }
    void interlacedInRendererModes()
    {
        QFETCH(int, mode);
        QFETCH(double, seconds);
        m_capture->setMode(capture::Mode(mode));
        StatusLog log(m_form);
        QVERIFY2(m_capture->captureFrame(fixturePath("interlaced.mp4"), seconds),
                 qPrintable(log.lines.join(QLatin1Char('|'))));
        const QImage picture = m_form->Image1->picture();
        // The 720 stored columns are widened to a 16:9 picture: 480 * 16 / 9 = 853.33, so 853.
        QCOMPARE(picture.size(), QSize(853, 480));
        QCOMPARE(readBarcode(picture), frameAt(seconds));
        // Combing is checked for VMR9 alone; the other two modes are held to size and frame
        // number.
        if (mode == 0)
            QVERIFY2(combing(picture) < 8, qPrintable(QString::number(combing(picture))));
    }

    // The probe's own picture of an interlaced stream, asked for directly at any size.
    void detectorPictureOfInterlacedStream()
    {
        media::MediaProbe det;
        QVERIFY(det.open(fixturePath("interlaced.mp4")));
        for (double t : {0.2, 0.7}) {
            // The requested size is used as it stands, without keeping the 853 x 480 shape, so the
            // picture comes back squeezed to 4:3.
            const QImage image = detectorFrame(det, t, 640, 480);
            QCOMPARE(image.size(), QSize(640, 480));
            QCOMPARE(readBarcode(image), frameAt(t));
            QVERIFY2(combing(image) < 8, qPrintable(QString::number(combing(image))));
        }
    }

    void detectorStreams()
    {
        media::MediaProbe det;
        QVERIFY(det.open(fixturePath("clip720.mp4")));
        // The count is pinned before the loop because the out-of-range check further down takes
        // index 2 as the first invalid one.
        const int count = int(det.streams().size());
        QCOMPARE(count, 2);
        int video = 0, audio = 0;
        for (int i = 0; i < count; ++i) {
            const media::Result<media::ProbeStream> stream = det.stream(i);
            QVERIFY(stream);
            if (stream->kind == media::ProbeStream::Kind::Audio) {
                ++audio;
                QCOMPARE(stream->channels > 0, true);
                // Audio streams skip the picture checks below. The two totals after the loop
                // accept the streams in either order.
                continue;
            }
            ++video;
            QVERIFY(stream->plainVideo());
            QCOMPARE(stream->size, QSize(1280, 720));
            // One thirtieth of a second is 333333.3 units, held as a whole number.
            QCOMPARE(stream->frameDuration, 333333); // 100 ns units
        }
        QCOMPARE(video, 1);
        QCOMPARE(audio, 1);
        QCOMPARE(det.stream(2).error().kind, media::ErrorKind::InvalidArgument);

        media::MediaProbe sar;
        QVERIFY(sar.open(fixturePath("sar43.mp4")));
        const media::Result<media::ProbeStream> stream = sar.stream(0);
        QVERIFY(stream);
        QCOMPARE(stream->kind, media::ProbeStream::Kind::Video);
        QVERIFY(!stream->squarePixels());
        // The shape of the pixels is enough to make a stream not plain.
        QVERIFY(!stream->plainVideo());
    }

    // A walk of times that reuses kept frames, decodes forward and seeks: every frame exact.
    void detectorKeepsFramesExact()
    {
        media::MediaProbe det;
        QVERIFY(det.open(fixturePath("clip720.mp4")));
        // The order matters, since each step depends on what the probe decoded before. 0.5 and
        // 0.51 share frame 15, and 1.0, 1.02 and 1.0333 share frame 30, so those can be reused;
        // 0.6 to 0.3 steps back and 0.3 to 2.1 jumps ahead.
        const double walk[] = {0.5, 0.51, 0.6, 0.3, 2.1, 2.2, 2.15, 1.0, 1.02, 1.0333, 3.99, 4.5, 0.0};
        for (double t : walk) {
            const QImage image = detectorFrame(det, t, 320, 180);
            QCOMPARE(image.size(), QSize(320, 180));
            // 4.5 s lies past the end of the 4 s clip, and the probe answers with the last frame,
            // 119. Counting at 30 frames a second would give 135, hence the separate case.
            QCOMPARE(readBarcode(image), t > 4 ? 119 : frameAt(t));
        }
        // Exact pictures alone would also pass if the probe seeked for each request. The lower
        // bounds make sure that all three ways of reaching a frame were used, and the message
        // prints the counts on failure.
        const media::ProbeCounters c = det.counters();
        QVERIFY2(
            c.reused >= 2 && c.forward >= 2 && c.seeks >= 3,
            qPrintable(
                QStringLiteral("reused %1 forward %2 seeks %3").arg(c.reused).arg(c.forward).arg(c.seeks)));
    }
};

// TestGrab is defined in this source file, so the caller gets it as a plain QObject through this
// function and owns it.
std::unique_ptr<QObject> makeGrabTest()
{
    return std::make_unique<TestGrab>();
}

#include "tst_grab.moc"
