// The pure parts of a grab: time text, status and failure lines, fit into a box.
#include "capture/grabtext.h"
#include "capturetest.h"

#include <QTest>

using namespace capture;

// The functions ending in _data fill the tables for the slots of the same name. The class is local
// to this source, so main.cpp reaches it through makeCaptureTextTest() at the end.
class TestCaptureText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00.000";
        // Rounding to milliseconds would carry this up to 0:01:00.000, a time not reached yet.
        QTest::newRow("truncated, not rounded") << 59.9999 << "0:00:59.999";
        // 3725.5 s is 1 x 3600 + 2 x 60 + 5.5. Minutes and seconds are padded to two digits and
        // milliseconds to three, the hours not at all.
        QTest::newRow("hours") << 3725.5 << "1:02:05.500";
        QTest::newRow("hours not padded") << 36000.25 << "10:00:00.250";
        QTest::newRow("playing position") << 1.5 << "0:00:01.500";
    }
    void formatSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatSeconds(seconds), text);
    }

    void statusLines()
    {
        // A space follows every item, the last one too, which is why the expected lines end in a
        // blank.
        QCOMPARE(statusText({QStringLiteral("キャプチャ中"), qint64(921640), QStringLiteral("Byte")}),
                 QStringLiteral("キャプチャ中 921640 Byte "));
        QCOMPARE(statusText({QStringLiteral("キャプチャ完了")}), QStringLiteral("キャプチャ完了 "));
        // An empty reason leaves two spaces; codes are signed decimal.
        QCOMPARE(statusText({QStringLiteral("キャプチャ失敗"), QString(), qint64(qint32(0x80040240u))}),
                 QStringLiteral("キャプチャ失敗  -2147220928 "));
    }

    // The numbers of the failure lines: each kind as the code Windows gives the same situation;
    // the steps that never had a code show 0.
    void failureLines_data()
    {
        using media::ErrorKind;
        using media::StillMode;
        using media::StillStep;
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        // The enums travel as int because the columns are declared so; failureLines() casts them
        // back.
        const auto row = [](const char* name, StillMode mode, StillStep step, ErrorKind kind,
                            const char* line) {
            QTest::newRow(name) << int(mode) << int(step) << int(kind) << QString::fromUtf8(line);
        };
        row("no graph", StillMode::Decoded, StillStep::Preparing, ErrorKind::Failed,
            "キャプチャ失敗 フィルタグラフ作成失敗 -2147467259 ");
        // A failure to open puts the file name between the reason and the code.
        row("missing file", StillMode::Decoded, StillStep::Opening, ErrorKind::FileNotFound,
            "キャプチャ失敗 読み込み失敗 f.mp4 -2147024894 ");
        row("access denied", StillMode::Window, StillStep::Opening, ErrorKind::AccessDenied,
            "キャプチャ失敗 読み込み失敗 f.mp4 -2147024891 ");
        row("unknown type, detector", StillMode::Detector, StillStep::Opening, ErrorKind::UnknownFileType,
            "キャプチャ失敗 読み込み失敗 f.mp4 -2147220928 ");
        // NotSupported shows 0 at this step but -2147467262 while sizing, so the number depends on
        // the step as well as on the kind.
        row("no renderer", StillMode::Composed, StillStep::Cueing, ErrorKind::NotSupported,
            "キャプチャ失敗  0 ");
        row("no picture interface", StillMode::Decoded, StillStep::Sizing, ErrorKind::NotSupported,
            "キャプチャ失敗 キャプチャサイズ取得失敗 -2147467262 ");
        row("not connected", StillMode::Decoded, StillStep::Sizing, ErrorKind::NotConnected,
            "キャプチャ失敗 キャプチャサイズ取得失敗 -2147220983 ");
        row("no frame yet", StillMode::Composed, StillStep::Copying, ErrorKind::Unexpected,
            "キャプチャ失敗  -2147418113 ");
        row("timeout while copying", StillMode::Decoded, StillStep::Copying, ErrorKind::Timeout,
            "キャプチャ失敗  -2147220946 ");
        // In the detector rows choosing, allocating, copying and converting show 0 for the kinds
        // given here, while opening and sizing keep a code.
        row("detector, no stream it takes", StillMode::Detector, StillStep::Choosing,
            ErrorKind::InvalidMediaType, "キャプチャ失敗  0 ");
        row("detector, size out of range", StillMode::Detector, StillStep::Sizing, ErrorKind::InvalidArgument,
            "キャプチャ失敗 キャプチャサイズ取得失敗 -2147024809 ");
        row("detector, no room", StillMode::Detector, StillStep::Allocating, ErrorKind::OutOfMemory,
            "キャプチャ失敗  0 ");
        row("detector, frame past the end", StillMode::Detector, StillStep::Copying, ErrorKind::NotFound,
            "キャプチャ失敗  0 ");
        row("detector, bitmap refused", StillMode::Detector, StillStep::Converting, ErrorKind::Failed,
            "キャプチャ失敗  0 ");
    }
    void failureLines()
    {
        QFETCH(int, mode);
        QFETCH(int, step);
        QFETCH(int, kind);
        QFETCH(QString, line);
        QCOMPARE(failureText(media::StillMode(mode), media::StillStep(step), media::ErrorKind(kind),
                             QStringLiteral("f.mp4")),
                 line);
        // A failure is told in one place: what has a status line must not bring up a message box
        // as well.
        QVERIFY(!errorText(media::StillMode(mode), media::StillStep(step)));
    }

    // What no status line tells in the renderer modes goes to a message box, as the exceptions
    // that stood for it were reported.
    void rendererErrors()
    {
        // Detector is left out because its allocating and converting failures have status lines,
        // as the table above shows.
        for (media::StillMode mode :
             {media::StillMode::Decoded, media::StillMode::Composed, media::StillMode::Window}) {
            // With value_or() a missing text fails the comparison instead of throwing out of the
            // test.
            QCOMPARE(errorText(mode, media::StillStep::Allocating).value_or(QString()),
                     QStringLiteral("std::bad_alloc"));
            QCOMPARE(errorText(mode, media::StillStep::Converting).value_or(QString()),
                     QStringLiteral("ビットマップ形式が正しくありません"));
        }
    }

    void fitIntoBox_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        // At the full height of 193 the width would be 343, too wide, so the width decides: 320 x
        // 1080 / 1920 = 180.
        QTest::newRow("wide frame, width limits") << QSize(1920, 1080) << QSize(320, 193) << QSize(320, 180);
        // At the full width of 320 the height would be 240, over 193, so the height decides: 193 x
        // 640 / 480 = 257.3, which gives 257.
        QTest::newRow("4:3 frame, height limits") << QSize(640, 480) << QSize(320, 193) << QSize(257, 193);
        QTest::newRow("equal proportions enlarge") << QSize(320, 240) << QSize(640, 480) << QSize(640, 480);
        // 360 x 720 / 1280 is exactly 202.5; rounding half up would give 203.
        QTest::newRow("half rounds to even") << QSize(1280, 720) << QSize(360, 250) << QSize(360, 202);
    }
    void fitIntoBox()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        // The qualifier is needed: inside the class the plain name finds the test slot, which
        // hides the function under test.
        QCOMPARE(capture::fitIntoBox(frame, box.width(), box.height()), fitted);
    }
};

std::unique_ptr<QObject> makeCaptureTextTest()
{
    return std::make_unique<TestCaptureText>();
}

#include "tst_capturetext.moc"
