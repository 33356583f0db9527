// The still grab and the media probe without a window of the capture area: each mode's size,
// depth and exact frame, the steps it tells, and files that cannot give a picture.
#include "capturetest.h"
#include "platform/media/probe.h"
#include "platform/media/stills.h"

#include <QTest>

#include <vector>

using media::ErrorKind;
using media::StillMode;
using media::StillStep;

namespace {

// The steps a grab told, and the bytes of its copy.
struct Steps
{
    std::vector<StillStep> steps;
    qint64 bytes = -1;

    media::StillProgress progress()
    {
        return [this](StillStep step, qint64 b) {
            steps.push_back(step);
            if (step == StillStep::Copying)
                bytes = b;
        };
    }
};

using StepList = std::vector<StillStep>;

const StepList GraphSteps{StillStep::Preparing, StillStep::Starting,  StillStep::Opening,
                          StillStep::Cueing,    StillStep::Sizing,    StillStep::Allocating,
                          StillStep::Copying,   StillStep::Converting};
const StepList DetectorSteps{StillStep::Opening,    StillStep::Choosing, StillStep::Sizing,
                             StillStep::Allocating, StillStep::Copying,  StillStep::Converting};
const StepList KeptSteps{StillStep::Starting,   StillStep::Opening, StillStep::Cueing,    StillStep::Sizing,
                         StillStep::Allocating, StillStep::Copying, StillStep::Converting};

// Bytes of a packed bitmap of the 1280 x 720 clip: header and rows.
constexpr qint64 Bytes32 = 40 + 1280 * 720 * 4;
constexpr qint64 Bytes24 = 40 + 1280 * 720 * 3;

void modeRows()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("bytes");
    const struct
    {
        const char* name;
        StillMode mode;
        qint64 bytes;
    } modes[] = {{"decoded", StillMode::Decoded, Bytes32},
                 {"composed", StillMode::Composed, Bytes32},
                 {"window", StillMode::Window, Bytes24},
                 {"detector", StillMode::Detector, Bytes24}};
    for (const auto& m : modes)
        for (double t : {0.0, 1.51, 3.99})
            QTest::addRow("%s at %.2f", m.name, t) << int(m.mode) << t << m.bytes;
}

} // namespace

class TestStills : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each mode on its own: the frame that contains the time at 1280 x 720, the mode's depth in
    // the bytes it copied, and its steps in order.
    void grabInEveryMode_data() { modeRows(); }
    void grabInEveryMode()
    {
        QFETCH(int, mode);
        QFETCH(double, seconds);
        QFETCH(qint64, bytes);
        Steps told;
        const media::Result<QImage> picture =
            media::grabStill(fixturePath("clip720.mp4"), StillMode(mode), seconds, told.progress());
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(1280, 720));
        QCOMPARE(readBarcode(*picture), frameAt(seconds));
        QCOMPARE(told.bytes, bytes);
        QCOMPARE(told.steps, StillMode(mode) == StillMode::Detector ? DetectorSteps : GraphSteps);
    }

    // From a kept probe every renderer mode gives the decoded frame (32-bit) and the detector
    // its own (24-bit); a walk back and forth over one probe stays exact.
    void grabFromKeptProbe_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("decoded") << int(StillMode::Decoded) << Bytes32;
        QTest::newRow("composed") << int(StillMode::Composed) << Bytes32;
        QTest::newRow("window") << int(StillMode::Window) << Bytes32;
        QTest::newRow("detector") << int(StillMode::Detector) << Bytes24;
    }
    void grabFromKeptProbe()
    {
        QFETCH(int, mode);
        QFETCH(qint64, bytes);
        media::MediaProbe probe;
        QVERIFY(probe.open(fixturePath("clip720.mp4")));
        for (double t : {2.0, 2.04, 0.5, 3.99}) {
            Steps told;
            const media::Result<QImage> picture =
                media::grabStill(probe, StillMode(mode), t, told.progress());
            QVERIFY(picture);
            QCOMPARE(picture->size(), QSize(1280, 720));
            QCOMPARE(readBarcode(*picture), frameAt(t));
            QCOMPARE(told.bytes, bytes);
            QCOMPARE(told.steps, StillMode(mode) == StillMode::Detector ? DetectorSteps : KeptSteps);
        }
        QVERIFY(probe.counters().seeks >= 1);
    }

    // A file that cannot be opened fails in the opening step with the reason, in every mode and
    // from a probe that failed to open it.
    void fileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << fixturePath("no-such-file.mp4") << int(ErrorKind::FileNotFound);
        QTest::newRow("not media") << fixturePath("notmedia.mp4") << int(ErrorKind::UnknownFileType);
    }
    void fileThatCannotBeOpened()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        for (StillMode mode :
             {StillMode::Decoded, StillMode::Composed, StillMode::Window, StillMode::Detector}) {
            Steps told;
            const media::Result<QImage> picture = media::grabStill(file, mode, 0.5, told.progress());
            QVERIFY(!picture);
            QCOMPARE(int(picture.error().kind), kind);
            QCOMPARE(told.steps.back(), StillStep::Opening);
        }
        media::MediaProbe probe;
        const media::Result<void> opened = probe.open(file);
        QVERIFY(!opened);
        QCOMPARE(int(opened.error().kind), kind);
        QVERIFY(probe.streams().empty());
        Steps told;
        const media::Result<QImage> picture =
            media::grabStill(probe, StillMode::Decoded, 0.5, told.progress());
        QVERIFY(!picture);
        QCOMPARE(int(picture.error().kind), kind);
        QCOMPARE(told.steps.back(), StillStep::Opening);
    }

    // Sound alone: the probe finds one audio stream and no frame; the detector finds no stream
    // it takes, the renderer modes no picture, past the opening step.
    void soundOnlyFile()
    {
        const QString file = fixturePath("audio.m4a");
        media::MediaProbe probe;
        QVERIFY(probe.open(file));
        QCOMPARE(probe.streams().size(), size_t(1));
        QCOMPARE(probe.streams()[0].kind, media::ProbeStream::Kind::Audio);
        QVERIFY(probe.streams()[0].sampleRate > 0);
        QCOMPARE(probe.frame(0.5).error().kind, ErrorKind::NotConnected);

        Steps detector;
        const media::Result<QImage> none =
            media::grabStill(file, StillMode::Detector, 0.5, detector.progress());
        QVERIFY(!none);
        QCOMPARE(detector.steps.back(), StillStep::Choosing);
        for (StillMode mode : {StillMode::Decoded, StillMode::Composed, StillMode::Window}) {
            Steps told;
            const media::Result<QImage> picture = media::grabStill(file, mode, 0.5, told.progress());
            QVERIFY(!picture);
            QVERIFY(told.steps.back() == StillStep::Cueing || told.steps.back() == StillStep::Sizing);
            QCOMPARE(told.bytes, -1);
        }
    }

    // The probe's answers on the shapes of picture: interlaced and non-square streams are told
    // as such, the detector refuses them, and the probe's native frame widens them to square
    // pixels (and deinterlaces).
    void pictureShapes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QSize>("native");
        QTest::newRow("progressive") << "clip720.mp4" << QSize(1280, 720) << false << true
                                     << QSize(1280, 720);
        QTest::newRow("non-square") << "sar43.mp4" << QSize(320, 240) << false << false << QSize(427, 240);
        QTest::newRow("interlaced") << "interlaced.mp4" << QSize(720, 480) << true << false
                                    << QSize(853, 480);
    }
    void pictureShapes()
    {
        QFETCH(QString, file);
        QFETCH(QSize, stored);
        QFETCH(bool, interlaced);
        QFETCH(bool, square);
        QFETCH(QSize, native);
        media::MediaProbe probe;
        QVERIFY(probe.open(fixturePath(file)));
        const media::Result<media::ProbeStream> video = probe.stream(0);
        QVERIFY(video);
        QCOMPARE(video->kind, media::ProbeStream::Kind::Video);
        QCOMPARE(video->size, stored);
        QCOMPARE(video->interlaced, interlaced);
        QCOMPARE(video->squarePixels(), square);
        const media::Result<QImage> frame = probe.frame(0.5);
        QVERIFY(frame);
        QCOMPARE(frame->size(), native);
        QCOMPARE(readBarcode(*frame), frameAt(0.5));
        if (interlaced)
            QVERIFY2(combing(*frame) < 8, qPrintable(QString::number(combing(*frame))));
        Steps told;
        const media::Result<QImage> still =
            media::grabStill(probe, StillMode::Detector, 0.5, told.progress());
        QCOMPARE(bool(still), interlaced == false && square);
    }
};

std::unique_ptr<QObject> makeStillsTest()
{
    return std::make_unique<TestStills>();
}

#include "tst_stills.moc"
