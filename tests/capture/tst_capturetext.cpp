// The pure parts of a grab: time text, status lines, BMP header, DIB reading, fit into a box.
#include "capture/grabtext.h"
#include "capturetest.h"

#include <QTest>

using namespace capture;

namespace {

// A packed DIB: BITMAPINFOHEADER with the given fields, colour table and zeroed pixels.
QByteArray makeDib(int width, int height, int bits, quint32 clrUsed = 0)
{
    // An explicit clrUsed sets the table length at any depth; otherwise depths up to 8 bits get
    // the full 2^bits entries (256 at 8 bits) and deeper ones none.
    const int colours = clrUsed ? int(clrUsed) : bits <= 8 ? 1 << bits : 0;
    // Rows are padded to a multiple of 4 bytes: 2 pixels at 24 bits are 48 bits, so (48 + 31) / 32
    // = 2 words, or 8 bytes with 2 of padding.
    const int stride = ((width * bits + 31) / 32) * 4;
    QByteArray dib(40 + 4 * colours + stride * height, '\0');
    // Writes the low n bytes of v, least significant first, whatever the host's byte order. Header
    // fields not put here stay zero, compression among them, which means plain uncompressed
    // pixels.
    const auto put = [&](int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            dib[at + i] = char(quint8(v >> (8 * i)));
    };
    put(0, 40, 4);
    put(4, quint32(width), 4);
    put(8, quint32(height), 4);
    put(12, 1, 2);
    put(14, quint32(bits), 2);
    put(20, quint32(stride * height), 4);
    put(32, clrUsed, 4);
    return dib;
}

// The inverse of put in makeDib: reads n little-endian bytes, starting at the highest. The quint8
// cast keeps bytes from 0x80 up from being sign-extended into the result.
quint32 field(const QByteArray& b, int at, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

} // namespace

class TestCaptureText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00:00.000";
        // Rounding to milliseconds would give 0:01:00.000 here.
        QTest::newRow("truncated, not rounded") << 59.9999 << "0:00:59.999";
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

    // Every part is followed by a space, the last one too. The failure code goes through qint32
    // first, because widening the unsigned 0x80040240 directly would print 2147746368.
    void statusLines()
    {
        QCOMPARE(statusText({QStringLiteral("キャプチャ中"), qint64(921640), QStringLiteral("Byte")}),
                 QStringLiteral("キャプチャ中 921640 Byte "));
        QCOMPARE(statusText({QStringLiteral("キャプチャ完了")}), QStringLiteral("キャプチャ完了 "));
        // An empty reason leaves two spaces; codes are signed decimal.
        QCOMPARE(statusText({QStringLiteral("キャプチャ失敗"), QString(), qint64(qint32(0x80040240u))}),
                 QStringLiteral("キャプチャ失敗  -2147220928 "));
    }

    // bfSize is the DIB plus the 14-byte file header: 14 + 40 + 640 * 3 * 480 = 921654. bfOffBits
    // is 54 plus whatever colour table the source counts.
    void bmpHeader_data()
    {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<int>("source");
        QTest::addColumn<quint32>("bfSize");
        QTest::addColumn<quint32>("bfOffBits");
        const QByteArray rgb24 = makeDib(640, 480, 24);
        QTest::newRow("640x480 24-bit, renderer") << rgb24 << int(DibSource::Renderer) << 921654u << 54u;
        QTest::newRow("640x480 24-bit, detector") << rgb24 << int(DibSource::MediaDetector) << 921654u << 54u;
        const QByteArray pal8 = makeDib(16, 16, 8);
        // 54 + 4 * 256 = 1078.
        QTest::newRow("8-bit, renderer: 256 colours")
            << pal8 << int(DibSource::Renderer) << quint32(pal8.size() + 14) << 1078u;
        // Same DIB as the row above: the table still counts in bfSize, but the pixel offset stays
        // at 54.
        QTest::newRow("8-bit, detector: no table counted")
            << pal8 << int(DibSource::MediaDetector) << quint32(pal8.size() + 14) << 54u;
        const QByteArray used = makeDib(16, 16, 8, 16);
        // 54 + 4 * 16 = 118, not the 1078 that the depth alone would give.
        QTest::newRow("biClrUsed wins")
            << used << int(DibSource::Renderer) << quint32(used.size() + 14) << 118u;
        const QByteArray rgb32 = makeDib(4, 2, 32);
        QTest::newRow("32-bit") << rgb32 << int(DibSource::Renderer) << quint32(rgb32.size() + 14) << 54u;
    }
    void bmpHeader()
    {
        QFETCH(QByteArray, dib);
        QFETCH(int, source);
        QFETCH(quint32, bfSize);
        QFETCH(quint32, bfOffBits);
        const QByteArray h = bmpFileHeader(dib, DibSource(source));
        QCOMPARE(h.size(), 14);
        QCOMPARE(h.left(2), QByteArray("BM"));
        QCOMPARE(field(h, 2, 4), bfSize);
        // The two 16-bit reserved words, checked as one value.
        QCOMPARE(field(h, 6, 4), 0u);
        QCOMPARE(field(h, 10, 4), bfOffBits);
    }

    // The DIB goes through Qt's BMP reader; bottom-up rows come out top-down.
    void loadsThroughBmpReader()
    {
        // Without a colour table the pixels start at byte 40, so byte 42 is the red of the first
        // stored pixel.
        QByteArray dib = makeDib(2, 2, 24);
        // Bottom row first: make the bottom-left pixel red (B, G, R order).
        dib[40 + 2] = char(0xff);
        const QImage image = loadDib(dib, DibSource::Renderer);
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
        // Ten bytes cannot hold even the 40-byte info header.
        QVERIFY_THROWS_EXCEPTION(BitmapError, loadDib(QByteArray(10, 'x'), DibSource::Renderer));
    }

    void fitIntoBox_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("wide frame, width limits") << QSize(1920, 1080) << QSize(320, 193) << QSize(320, 180);
        // Filling the width would need 240 rows, more than 193, so the height decides: 193 * 640 /
        // 480 = 257.3, giving 257.
        QTest::newRow("4:3 frame, height limits") << QSize(640, 480) << QSize(320, 193) << QSize(257, 193);
        QTest::newRow("equal proportions enlarge") << QSize(320, 240) << QSize(640, 480) << QSize(640, 480);
        // 360 * 720 / 1280 = 202.5 goes to the even 202; rounding halves up would give 203.
        QTest::newRow("half rounds to even") << QSize(1280, 720) << QSize(360, 250) << QSize(360, 202);
    }
    void fitIntoBox()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QCOMPARE(capture::fitIntoBox(frame, box.width(), box.height()), fitted);
    }
};

// The class is defined only in this source file, so main.cpp gets it through this factory as a
// plain QObject.
std::unique_ptr<QObject> makeCaptureTextTest()
{
    return std::make_unique<TestCaptureText>();
}

#include "tst_capturetext.moc"
