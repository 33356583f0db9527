// The list file codec: marks, line breaks, round trips, the fallback encoding, and writing.
#include "platform/system/atomicfile.h"
#include "platform/system/listfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using sys::TextEncoding;

// Lets TextEncoding travel through QVariant, the form in which QTest::addColumn keeps a cell and
// QFETCH reads it back. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(sys::TextEncoding)

namespace {

// Builds the expected bytes by hand from the code units, so they depend neither on the codec under
// test nor on the byte order of the host. No mark is added; callers put FF FE or FE FF in front.
// For example あ (U+3042) becomes 42 30 in little endian and 30 42 in big endian.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bigEndian ? bytes.append(hi).append(lo) : bytes.append(lo).append(hi);
    }
    return bytes;
}

// A path no encoding but UTF-16 holds: a lone surrogate, as a broken file name might carry.
QString loneSurrogatePath()
{
    // 0xD83C is the first half of a surrogate pair. The next unit is '.', not a second half, so it
    // stays unpaired; QString stores it as it is.
    return QStringLiteral("/music/") + QChar(0xD83C) + QStringLiteral(".mp3");
}

} // namespace

// Checks the codec against literal bytes in each direction first, then by passing encodeList
// output back through decodeList, and last by saving encoded bytes to disk. The slots share no
// state: a slot named x_data fills the table from which x fetches one row per run.
class TestListFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<TextEncoding>("encoding");

        const QByteArray bom8 = "\xEF\xBB\xBF";
        QTest::newRow("empty file") << QByteArray() << QStringList() << TextEncoding::Ansi;
        QTest::newRow("one line, no break") << QByteArray("a") << QStringList{"a"} << TextEncoding::Ansi;
        // A break ends a line, it does not separate two. So "a\r\n" is one line, and "\r\n" alone
        // is one empty line, not two.
        QTest::newRow("break at the end adds nothing")
            << QByteArray("a\r\n") << QStringList{"a"} << TextEncoding::Ansi;
        QTest::newRow("last line without break")
            << QByteArray("a\r\nb") << QStringList{"a", "b"} << TextEncoding::Ansi;
        // CR followed by LF counts once, while either of them alone is a break of its own. The
        // four breaks here end a, b, c and d.
        QTest::newRow("LF, CR, CRLF mixed")
            << QByteArray("a\nb\rc\r\nd\n") << QStringList{"a", "b", "c", "d"} << TextEncoding::Ansi;
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""} << TextEncoding::Ansi;
        // The first CRLF ends "a", the second CRLF and the single LF each end an empty line, and
        // the last CRLF ends "b".
        QTest::newRow("empty lines kept")
            << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{"a", "", "", "b"} << TextEncoding::Ansi;
        QTest::newRow("LF then CR is two breaks")
            << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << TextEncoding::Ansi;
        // The first CR ends "a"; the second pairs with the LF and ends one empty line. Pairing the
        // CRs instead would lose a line.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""} << TextEncoding::Ansi;
        QTest::newRow("ansi is the locale's UTF-8")
            << QByteArray("/動画/a.mp4\r\n") << QStringList{"/動画/a.mp4"} << TextEncoding::Ansi;
        QTest::newRow("UTF-8 mark") << bom8 + "/動画/a.mp4\r\nb" << QStringList{"/動画/a.mp4", "b"}
                                    << TextEncoding::Utf8;
        QTest::newRow("mark only") << bom8 << QStringList() << TextEncoding::Utf8;
        // One mark is taken off at most. The second EF BB BF decodes to an ordinary U+FEFF that
        // belongs to the first line.
        QTest::newRow("second mark is text")
            << bom8 + bom8 + "a" << QStringList{QChar(0xFEFF) + QString("a")} << TextEncoding::Utf8;
        QTest::newRow("UTF-16 LE") << "\xFF\xFE" + utf16("あ\r\n\nb", false) << QStringList{"あ", "", "b"}
                                   << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BE") << "\xFE\xFF" + utf16("あ\rb\r\n", true) << QStringList{"あ", "b"}
                                   << TextEncoding::Utf16BE;
        // 0x0A as the high byte of a character is no line break.
        QTest::newRow("UTF-16 LE, break byte inside a char")
            << "\xFF\xFE" + utf16(QString(QChar(0x0A0D)), false) << QStringList{QString(QChar(0x0A0D))}
            << TextEncoding::Utf16LE;
        // After the mark come five bytes: two whole units and half of a third. The half is
        // dropped, neither becoming a character nor spoiling "ab".
        QTest::newRow("UTF-16 LE, odd trailing byte")
            << "\xFF\xFE" + utf16("ab", false) + 'x' << QStringList{"ab"} << TextEncoding::Utf16LE;
        // With no whole unit after the mark there is no line at all, not one empty line, yet the
        // mark still decides the encoding.
        QTest::newRow("UTF-16 LE mark only, odd byte")
            << QByteArray("\xFF\xFE\x41") << QStringList() << TextEncoding::Utf16LE;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(TextEncoding, encoding);
        const sys::DecodedList list = sys::decodeList(bytes);
        QCOMPARE(list.lines, lines);
        QCOMPARE(list.encoding, encoding);
    }

    // "encoding" is what the caller asks for and "written" what encodeList reports back. They
    // differ where the requested form could not be read back unchanged.
    void encode_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("written");

        const QByteArray bom8 = "\xEF\xBB\xBF";
        QTest::newRow("empty ansi is an empty file")
            << QStringList() << TextEncoding::Ansi << QByteArray() << TextEncoding::Ansi;
        // An empty list still gets its mark in the marked encodings, so the file's encoding
        // survives having no lines. Ansi has no mark, hence zero bytes in the row above.
        QTest::newRow("empty UTF-8 is the mark")
            << QStringList() << TextEncoding::Utf8 << bom8 << TextEncoding::Utf8;
        QTest::newRow("empty UTF-16 LE")
            << QStringList() << TextEncoding::Utf16LE << QByteArray("\xFF\xFE") << TextEncoding::Utf16LE;
        // Each line is closed with CRLF, the last one too, so the empty line in the middle shows
        // up as two CRLF in a row.
        QTest::newRow("ansi is plain UTF-8") << QStringList{"/動画/a.mp4", "", "b"} << TextEncoding::Ansi
                                             << QByteArray("/動画/a.mp4\r\n\r\nb\r\n") << TextEncoding::Ansi;
        // Written plain, the first character would read back as a mark and be lost.
        QTest::newRow("ansi starting with U+FEFF keeps it as UTF-8")
            << QStringList{QChar(0xFEFF) + QString("a"), "b"} << TextEncoding::Ansi
            << bom8 + bom8 + "a\r\nb\r\n"
            << TextEncoding::Utf8;
        // U+FEFF can be mistaken for a mark at the very start of the file alone. In the second
        // line it needs no switch to UTF-8.
        QTest::newRow("ansi with U+FEFF later stays plain") << QStringList{"a", QChar(0xFEFF) + QString("b")}
                                                            << TextEncoding::Ansi << "a\r\n" + bom8 + "b\r\n"
                                                            << TextEncoding::Ansi;
        QTest::newRow("UTF-8") << QStringList{"a"} << TextEncoding::Utf8 << bom8 + "a\r\n"
                               << TextEncoding::Utf8;
        QTest::newRow("UTF-16 LE") << QStringList{"あ", ""} << TextEncoding::Utf16LE
                                   << "\xFF\xFE" + utf16("あ\r\n\r\n", false) << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BE") << QStringList{"あ"} << TextEncoding::Utf16BE
                                   << "\xFE\xFF" + utf16("あ\r\n", true) << TextEncoding::Utf16BE;
    }

    void encode()
    {
        QFETCH(QStringList, lines);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, written);
        const sys::EncodedList list = sys::encodeList(lines, encoding);
        QCOMPARE(list.bytes, bytes);
        QCOMPARE(list.encoding, written);
        // Also holds for the row whose encoding was switched: whatever form was chosen, the lines
        // must come back unchanged.
        QCOMPARE(sys::decodeList(list.bytes).lines, lines);
    }

    void roundTrip_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::newRow("ansi") << TextEncoding::Ansi;
        QTest::newRow("UTF-8") << TextEncoding::Utf8;
        QTest::newRow("UTF-16 LE") << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BE") << TextEncoding::Utf16BE;
    }

    void roundTrip()
    {
        QFETCH(TextEncoding, encoding);
        // The marked line must not come first: a leading U+FEFF would turn Ansi into Utf8 and fail
        // the encoding check below. The note sign lies outside the 16-bit range, so it tests a
        // proper surrogate pair.
        const QStringList lines{"/home/user/動画/夏 休み.mp4",     "",    "  spaced  ", "C:\\Music\\🎵.mp3",
                                QString(QChar(0xFEFF)) + "marked", "last"};
        const sys::EncodedList encoded = sys::encodeList(lines, encoding);
        QCOMPARE(encoded.encoding, encoding);
        const sys::DecodedList decoded = sys::decodeList(encoded.bytes);
        QCOMPARE(decoded.lines, lines);
        // Each encoding reads back as itself, so the next write keeps the file's form.
        QCOMPARE(decoded.encoding, encoding);
    }

    void unrepresentableLineFallsBack_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<TextEncoding>("written");
        // UTF-8 cannot hold a lone surrogate either; UTF-16 keeps any code unit.
        QTest::newRow("ansi") << TextEncoding::Ansi << TextEncoding::Utf16LE;
        QTest::newRow("UTF-8") << TextEncoding::Utf8 << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 LE keeps it") << TextEncoding::Utf16LE << TextEncoding::Utf16LE;
        QTest::newRow("UTF-16 BE keeps it") << TextEncoding::Utf16BE << TextEncoding::Utf16BE;
    }

    // The fallback covers the whole file, not the single line. "/music/ok.mp3" would fit in UTF-8,
    // but it is written as UTF-16 along with the path that does not fit.
    void unrepresentableLineFallsBack()
    {
        QFETCH(TextEncoding, encoding);
        QFETCH(TextEncoding, written);
        const QStringList lines{"/music/ok.mp3", loneSurrogatePath()};
        const sys::EncodedList encoded = sys::encodeList(lines, encoding);
        QCOMPARE(encoded.encoding, written);
        const sys::DecodedList decoded = sys::decodeList(encoded.bytes);
        QCOMPARE(decoded.encoding, written);
        QCOMPARE(decoded.lines, lines);
    }

    void writeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        const sys::EncodedList encoded = sys::encodeList({"a", "b"}, TextEncoding::Utf8);
        const sys::FileResult<void> saved = sys::saveAtomically(path, encoded.bytes);
        // The condition keeps error() from being asked of a result that succeeded.
        QVERIFY2(saved, saved ? "" : qPrintable(saved.error().reason));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), encoded.bytes);
    }

    void writeFailure_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("parent is a file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void writeFailure()
    {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        QString path;
        if (readOnlyFolder) {
            // Permission bits do not hold back root, so the save would succeed and the test would
            // fail for no fault of the code. The effective id is the one that file access goes by.
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            // Read and execute let the folder be listed and entered, but without write permission
            // no entry can be created in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            path = dir.filePath("list.txt");
        } else {
            // Opening for writing creates an ordinary file. The path then names it as a folder, so
            // nothing can be created below it, whatever the permissions.
            QFile blocker(dir.filePath("file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            path = blocker.fileName() + "/list.txt";
        }
        const sys::FileResult<void> saved = sys::saveAtomically(path, "x\r\n");
        QVERIFY(!saved);
        QCOMPARE(saved.error().kind, sys::FileErrorKind::CannotCreate);
        QVERIFY2(!saved.error().reason.isEmpty(), "the system's reason comes with it");
        // Removing entries from a folder takes write permission on it, so it is given back before
        // dir cleans up at the end of the slot.
        if (readOnlyFolder)
            QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// Runs the slots under a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestListFile)
#include "tst_listfile.moc"
