// Packed DIBs without a pipeline: rows padded to whole words, bottom-up and top-down row
// order, 24 and 32 bits, the header fields, the square-pixel width, and the BMP file header
// the stills read their DIBs through.
#include "platform/media/bitmap.h"
#include "platform/media/dibfile_p.h"

#include <QTest>

using namespace media;

namespace {

// A picture whose every pixel differs from its neighbours, so that a swapped row or a shifted
// column shows.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // With the sizes used here, at most 5 wide and 5 high, every channel stays within 0 to 255:
    // green peaks at 23 + 50 * 4 = 223. A sixth row would give 273, which qRgb masks to its low
    // byte.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(17 + 40 * x, 23 + 50 * y, 200 - 10 * x - 20 * y));
    return image;
}

// A packed DIB: BITMAPINFOHEADER with the given fields, colour table and zeroed pixels.
QByteArray makeDib(int width, int height, int bits, quint32 clrUsed = 0)
{
    // A given clrUsed sets the table length at any depth; otherwise 8 bits or fewer get the full
    // 2^bits entries, and deeper pixels get none.
    const int colours = clrUsed ? int(clrUsed) : bits <= 8 ? 1 << bits : 0;
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes.
    const int stride = ((width * bits + 31) / 32) * 4;
    QByteArray dib(40 + 4 * colours + stride * height, '\0');
    // Writes the low n bytes of v, lowest first, so the header is little-endian whatever the
    // host's byte order.
    const auto put = [&](int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            dib[at + i] = char(quint8(v >> (8 * i)));
    };
    // Offsets not written below, such as the compression at 16, keep the zeros the array was
    // filled with.
    put(0, 40, 4);
    put(4, quint32(width), 4);
    put(8, quint32(height), 4);
    put(12, 1, 2);
    put(14, quint32(bits), 2);
    put(20, quint32(stride * height), 4);
    put(32, clrUsed, 4);
    return dib;
}

// Reads n little-endian bytes by starting at the highest, so each shift makes room for the next
// lower one: 36 00 00 00 in hex gives 54.
quint32 field(const QByteArray& b, int at, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

} // namespace

// Each slot with a _data partner runs once per row of that table. A failed QVERIFY or QCOMPARE
// returns from the slot, which is why checks on an optional can stand directly before its use.
class TestBitmap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void imageToDib_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("stride");
        // The stride column counts the padding: one pixel takes 3 bytes, and the row is filled up
        // to 4.
        QTest::newRow("24-bit, 1 wide: 1 byte of padding") << QSize(1, 1) << 24 << 4;
        QTest::newRow("24-bit, 3 wide: 3 bytes of padding") << QSize(3, 2) << 24 << 12;
        QTest::newRow("24-bit, 5 wide, odd height") << QSize(5, 3) << 24 << 16;
        QTest::newRow("24-bit, 4 wide: no padding") << QSize(4, 2) << 24 << 12;
        QTest::newRow("32-bit, 3 wide") << QSize(3, 3) << 32 << 12;
        QTest::newRow("32-bit, one column") << QSize(1, 5) << 32 << 4;
    }
    // Header fields, the last row first, each pixel's bytes in B, G, R order, zero padding.
    void imageToDib()
    {
        QFETCH(QSize, size);
        QFETCH(int, bitCount);
        QFETCH(int, stride);
        const QImage image = pattern(size);
        // The qualifier is needed: inside this class the plain name finds the slot imageToDib(),
        // which hides the function of the namespace.
        const QByteArray dib = media::imageToDib(image, bitCount);
        QCOMPARE(dibStride(size.width(), bitCount), qsizetype(stride));
        QCOMPARE(dib.size(), qsizetype(DibHeaderSize + stride * size.height()));
        QCOMPARE(dibByteCount(size, bitCount), qint64(dib.size()));

        const std::optional<DibHeader> header = parseDibHeader(dib);
        QVERIFY(header);
        QCOMPARE(header->headerSize, quint32(DibHeaderSize));
        QCOMPARE(header->width, size.width());
        QCOMPARE(header->height, size.height()); // positive: bottom-up
        QCOMPARE(header->planes, quint16(1));
        QCOMPARE(header->bitCount, quint16(bitCount));
        QCOMPARE(header->compression, 0u);
        QCOMPARE(header->imageSize, quint32(stride * size.height()));
        QCOMPARE(header->clrUsed, 0u);

        const int bytesPerPixel = bitCount / 8;
        for (int y = 0; y < size.height(); ++y) {
            // Picture row y is stored at row height - 1 - y. For 5x3 at 24 bits, the top row
            // starts 2 * 16 = 32 bytes after the header.
            const QByteArray row = dib.mid(DibHeaderSize + (size.height() - 1 - y) * stride, stride);
            for (int x = 0; x < size.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const int at = x * bytesPerPixel;
                QCOMPARE(quint8(row[at]), quint8(qBlue(pixel)));
                QCOMPARE(quint8(row[at + 1]), quint8(qGreen(pixel)));
                QCOMPARE(quint8(row[at + 2]), quint8(qRed(pixel)));
                if (bitCount == 32)
                    QCOMPARE(quint8(row[at + 3]), quint8(0xff)); // opaque
            }
            // At 24 bits and 5 wide this is the one byte after the 15 of pixels; at 32 bits both
            // sides are empty.
            QCOMPARE(row.mid(size.width() * bytesPerPixel),
                     QByteArray(stride - size.width() * bytesPerPixel, '\0'));
        }
    }

    void dibToImage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<bool>("topDown");
        for (const bool topDown : {false, true}) {
            const char* order = topDown ? "top-down (negative height)" : "bottom-up";
            QTest::addRow("24-bit 3x2 %s", order) << QSize(3, 2) << 24 << topDown;
            QTest::addRow("24-bit 5x3 %s", order) << QSize(5, 3) << 24 << topDown;
            QTest::addRow("32-bit 3x3 %s", order) << QSize(3, 3) << 32 << topDown;
            QTest::addRow("32-bit 1x4 %s", order) << QSize(1, 4) << 32 << topDown;
        }
    }
    // Back to the same picture in either row order; a top-down DIB is the bottom-up one with
    // its rows flipped and its height negated.
    void dibToImage()
    {
        QFETCH(QSize, size);
        QFETCH(int, bitCount);
        QFETCH(bool, topDown);
        const QImage image = pattern(size);
        QByteArray dib = media::imageToDib(image, bitCount);
        if (topDown) {
            auto* bytes = reinterpret_cast<unsigned char*>(dib.data());
            // Only the pixel rows are flipped; the header in front of them must stay where it is.
            flipRows(bytes + DibHeaderSize, dibStride(size.width(), bitCount), size.height());
            // The height sits at offset 8 as a signed value in two's complement: -3 is written as
            // 0xFFFFFFFD.
            writeLe32(dib, 8, quint32(-size.height()));
        }
        const QImage back = media::dibToImage(dib);
        QCOMPARE(back.size(), size);
        // QImage's comparison also looks at the format, so the result is converted first and only
        // the pixels decide.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
    }

    // What the reader refuses rather than reading past the bytes or misreading the pixels.
    void dibToImageRefuses_data()
    {
        QTest::addColumn<QByteArray>("dib");
        // A valid DIB of 40 + 2 * 12 = 64 bytes. Each row below spoils one thing in its own copy,
        // so a refusal can be traced to that one thing.
        const QByteArray good = media::imageToDib(pattern(QSize(3, 2)), 24);
        QTest::newRow("shorter than a header") << good.left(DibHeaderSize - 1);
        QTest::newRow("last row cut") << good.chopped(1);
        QByteArray bits8 = good;
        // One 32-bit write covers two 16-bit fields: the low half keeps planes at 1, the high half
        // sets the bit count to 8.
        writeLe32(bits8, 12, 1 | 8 << 16);
        QTest::newRow("8-bit") << bits8;
        QByteArray bitfields = good;
        writeLe32(bitfields, 16, 3);
        QTest::newRow("compressed (BI_BITFIELDS)") << bitfields;
        QByteArray table = good;
        // Four colours claim 16 bytes between header and pixels, so 40 + 16 + 24 = 80 bytes would
        // be needed and only 64 exist.
        writeLe32(table, 32, 4);
        QTest::newRow("colour table beyond the bytes") << table;
        QByteArray small = good;
        writeLe32(small, 0, 12);
        QTest::newRow("header size below 40") << small;
    }
    void dibToImageRefuses()
    {
        QFETCH(QByteArray, dib);
        QVERIFY(media::dibToImage(dib).isNull());
    }

    void squarePixelWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("parN");
        QTest::addColumn<int>("parD");
        QTest::addColumn<int>("expected");
        QTest::newRow("square") << 640 << 1 << 1 << 640;
        QTest::newRow("4:3 pixels, 426.67 rounds up") << 320 << 4 << 3 << 427;
        QTest::newRow("32:27 pixels, 853.33 rounds down") << 720 << 32 << 27 << 853;
        QTest::newRow("narrow pixels") << 704 << 10 << 11 << 640;
        QTest::newRow("a half rounds up") << 5 << 1 << 2 << 3;
        // The product 16384 * 1000000 is about 1.6e10, beyond 32 bits, while the quotient of
        // 16384.02 still rounds to 16384.
        QTest::newRow("wide enough to overflow 32 bits") << 16384 << 1000000 << 999999 << 16384;
        QTest::newRow("no ratio: square") << 720 << 0 << 1 << 720;
        QTest::newRow("no denominator: square") << 720 << 16 << 0 << 720;
    }
    void squarePixelWidth()
    {
        QFETCH(int, width);
        QFETCH(int, parN);
        QFETCH(int, parD);
        QFETCH(int, expected);
        QCOMPARE(media::squarePixelWidth(width, parN, parD), expected);
    }

    void bmpHeader_data()
    {
        QTest::addColumn<QByteArray>("dib");
        // Holds a DibSource as an int; bmpHeader() casts it back.
        QTest::addColumn<int>("source");
        QTest::addColumn<quint32>("bfSize");
        QTest::addColumn<quint32>("bfOffBits");
        const QByteArray rgb24 = makeDib(640, 480, 24);
        // Rows of 1920 bytes times 480 make 921600; with 40 for the info header and 14 for the
        // file header that is 921654. The pixels start at 14 + 40 = 54.
        QTest::newRow("640x480 24-bit, renderer") << rgb24 << int(DibSource::Renderer) << 921654u << 54u;
        QTest::newRow("640x480 24-bit, detector") << rgb24 << int(DibSource::MediaDetector) << 921654u << 54u;
        const QByteArray pal8 = makeDib(16, 16, 8);
        // The full table adds 256 * 4 = 1024 bytes to 54, giving 1078.
        QTest::newRow("8-bit, renderer: 256 colours")
            << pal8 << int(DibSource::Renderer) << quint32(pal8.size() + 14) << 1078u;
        // Same bytes and same bfSize as the row before; the source alone changes the offset.
        QTest::newRow("8-bit, detector: no table counted")
            << pal8 << int(DibSource::MediaDetector) << quint32(pal8.size() + 14) << 54u;
        const QByteArray used = makeDib(16, 16, 8, 16);
        // Sixteen entries instead of 256: 54 + 16 * 4 = 118.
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
        // Reads the two reserved 16-bit fields as one value.
        QCOMPARE(field(h, 6, 4), 0u);
        QCOMPARE(field(h, 10, 4), bfOffBits);
    }

    // The stills' DIBs go through Qt's BMP reader; bottom-up rows come out top-down.
    void loadsThroughBmpReader()
    {
        // Each row is 6 bytes of pixels padded to 8. Byte 40 + 2 is the third of the first stored
        // row, the red of its left pixel; everything else stays black.
        QByteArray dib = makeDib(2, 2, 24);
        // Bottom row first: make the bottom-left pixel red (B, G, R order).
        dib[40 + 2] = char(0xff);
        const std::optional<QImage> read = readDib(dib, DibSource::Renderer);
        QVERIFY(read);
        const QImage image = *read;
        QCOMPARE(image.size(), QSize(2, 2));
        // The first stored row has become the last picture row, y = 1.
        QCOMPARE(image.pixel(0, 1), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
        // Ten bytes cannot hold the 40-byte header, so the result is an empty optional.
        QVERIFY(!readDib(QByteArray(10, 'x'), DibSource::Renderer));
    }
};

// Runs on a QCoreApplication, which is enough because QImage needs no display.
QTEST_GUILESS_MAIN(TestBitmap)
#include "tst_bitmap.moc"
