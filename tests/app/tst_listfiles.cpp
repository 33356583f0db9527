// Playlists of other programs: their text, where their entries lead, and reading their files.
#include "playlist/listfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Follows a playlist through its stages: the format told from the file name, the bytes parsed into
// entries, one entry resolved against the list's folder, and at last readListFile(), which does
// the parsing and resolving in one call. Table-driven tests pair a _data() slot, which fills the
// rows, with the slot of the same name, which runs once per row. The files that entries lead to
// are made once in initTestCase() and shared by the tests, so a test that adds files puts them in
// the "lists" subfolder. Entries in the tables write '@' for the temporary folder, whose path
// differs from run to run.
Q_DECLARE_METATYPE(ListFormat)

namespace {

// Gives the text as a UTF-16 file would hold it. The encoder writes no byte order mark by default,
// so FF FE is put in front by hand; without it the parser would have nothing to tell the encoding
// by.
QByteArray utf16le(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// Creates or truncates the file and reports a failed open or a short write as false, for the
// caller's QVERIFY. The QFile closes when the function returns, so the code under test can open
// the path right after.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed. Until then it is one folder for
    // the whole run, so files a test leaves behind are still there for the next one.
    QTemporaryDir m_dir;
    QString m_root; // the temporary folder, as the entries' '@' stands for it

    // Takes the text by value because replace() changes it in place. Text without '@', such as a
    // web address or the empty "leads nowhere", comes back as it was.
    QString at(QString text) const { return text.replace(u'@', m_root); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Resolved entries are compared as strings with paths built on this root, so it has to be
        // in clean form itself, or equal paths could differ in spelling.
        m_root = QDir::cleanPath(m_dir.path());
        QDir root(m_root);
        QVERIFY(root.mkpath("sub"));
        QVERIFY(root.mkpath("folder"));
        QVERIFY(root.mkpath("lists"));
        // One byte is enough, as the resolver's tests ask whether a name exists and not what is in
        // it. The last names are there for special cases: a real backslash on disk and a per cent
        // sign that is no URL escape.
        for (const QString& name :
             {QStringLiteral("a.mp4"), QStringLiteral("sub/b.mp4"), QStringLiteral("動画 1.mp4"),
              QStringLiteral("inner.m3u"), QStringLiteral("back\\slash.mp4"), QStringLiteral("100%.mp4")})
            QVERIFY(writeBytes(root.filePath(name), "x"));
    }

    void formatFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format"); // -1 for none
        QTest::newRow("m3u") << "/x/list.m3u" << int(ListFormat::M3u);
        QTest::newRow("M3U upper case") << "/x/LIST.M3U" << int(ListFormat::M3u);
        QTest::newRow("m3u8") << "/x/list.m3u8" << int(ListFormat::M3u8);
        QTest::newRow("pls") << "/x/radio.Pls" << int(ListFormat::Pls);
        QTest::newRow("media file") << "/x/clip.mp4" << -1;
        // The last suffix decides, here "bak". The row below has the right letters but no dot
        // before them, so the whole name is "m3u" and there is no suffix at all.
        QTest::newRow("only part of the suffix") << "/x/list.m3u.bak" << -1;
        QTest::newRow("no suffix") << "/x/m3u" << -1;
    }
    void formatFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        const std::optional<ListFormat> found = listFormatOf(name);
        // An absent format is turned into -1, so that the table needs just one int column for both
        // outcomes.
        QCOMPARE(found ? int(*found) : -1, format);
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The enum can be a column, and be fetched again in text(), because the metatype
        // declaration at the top makes it known to QVariant.
        QTest::addColumn<ListFormat>("format");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("stream");
        const auto m3u = ListFormat::M3u;
        const auto m3u8 = ListFormat::M3u8;
        const auto pls = ListFormat::Pls;

        QTest::newRow("empty") << QByteArray() << m3u << QStringList() << false;
        QTest::newRow("one a line") << QByteArray("a.mp4\nb.mp4\n") << m3u << QStringList{"a.mp4", "b.mp4"}
                                    << false;
        QTest::newRow("directives, comments and blank lines skipped")
            << QByteArray(
                   "#EXTM3U\n#EXTINF:123,Artist - Title\na.mp4\n\n   \n# a comment\n#EXTVLCOPT:x\nb.mp4")
            << m3u << QStringList{"a.mp4", "b.mp4"} << false;
        // LF followed by CR is no pair: it ends the line of c.mp4 and then an empty line, which is
        // skipped like any blank one, so four entries remain.
        QTest::newRow("CR LF, LF and CR breaks") << QByteArray("a.mp4\r\nb.mp4\rc.mp4\n\rd.mp4") << m3u
                                                 << QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4"} << false;
        QTest::newRow("spaces around trimmed, inside kept")
            << QByteArray("  a b.mp4 \t\n") << m3u << QStringList{"a b.mp4"} << false;
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF\xE5\x8B\x95\xE7\x94\xBB.mp4\n") << m3u
                                         << QStringList{QStringLiteral("動画.mp4")} << false;
        QTest::newRow("M3U8 is UTF-8") << QByteArray("\xE5\x8B\x95\xE7\x94\xBB.mp4") << m3u8
                                       << QStringList{QStringLiteral("動画.mp4")} << false;
        QTest::newRow("plain M3U in valid UTF-8 read as UTF-8")
            << QByteArray("\xE5\x8B\x95\xE7\x94\xBB.mp4") << m3u << QStringList{QStringLiteral("動画.mp4")}
            << false;
        // The locale's encoding here is UTF-8: bytes it cannot read make the line unreadable.
        QTest::newRow("M3U not in UTF-8: undecodable line skipped")
            << QByteArray("a.mp4\nb\xE9.mp4\nc.mp4\n") << m3u << QStringList{"a.mp4", "c.mp4"} << false;
        // C3 opens a two-byte sequence, but '(' cannot continue it. The damage stays within its
        // line, so a.mp4 before it is still an entry.
        QTest::newRow("M3U8 with a bad sequence: that line skipped")
            << QByteArray("a.mp4\n\xC3(.mp4\n") << m3u8 << QStringList{"a.mp4"} << false;
        // A decoder also puts U+FFFD where it meets bad bytes. The parser therefore cannot reject
        // a line just because the decoded text has this character; here the bytes EF BF BD are its
        // proper encoding.
        QTest::newRow("a real U+FFFD in valid UTF-8 kept")
            << QByteArray("\xEF\xBF\xBD.mp4") << m3u8 << QStringList{QStringLiteral("\uFFFD.mp4")} << false;
        QTest::newRow("UTF-16 LE by its mark")
            << utf16le(QStringLiteral("#EXTM3U\r\na.mp4\r\n動画.mp4\r\n")) << m3u
            << QStringList{"a.mp4", QStringLiteral("動画.mp4")} << false;
        // The literal is split after \x01 because the 'b' that follows is a hex digit and would be
        // read as part of the escape. The length 21 is given because a plain C string would end at
        // the NUL: 7 bytes, a break, 7 bytes, a break and 5 bytes.
        QTest::newRow("control characters and NUL: not names") << QByteArray("a\x01"
                                                                             "b.mp4\nx\0y.mp4\nc.mp4",
                                                                             21)
                                                               << m3u << QStringList{"c.mp4"} << false;
        // Together with the next row this fixes the bound as inclusive: MaxListLineLength
        // characters are kept, one more drops the line whole instead of cutting it, and reading
        // goes on with b.mp4.
        QTest::newRow("overlong line skipped")
            << QByteArray(MaxListLineLength + 1, 'a') + "\nb.mp4" << m3u << QStringList{"b.mp4"} << false;
        QTest::newRow("line at the longest kept") << QByteArray(MaxListLineLength, 'a') << m3u
                                                  << QStringList{QString(MaxListLineLength, u'a')} << false;
        // Parsing leaves %20 encoded; turning a file URL into a path is the work of
        // resolveListEntry(), tested in where().
        QTest::newRow("URLs as written")
            << QByteArray("http://example.org/a.mp4?x=1&y=2\nfile:///a%20b.mp4") << m3u
            << QStringList{"http://example.org/a.mp4?x=1&y=2", "file:///a%20b.mp4"} << false;
        // The segment names are not entries to be listed, so a stream gives the flag and an empty
        // list, although seg0.ts would pass as a name. #EXTINF is not what marks it: an ordinary
        // M3U above has that line too and expects false.
        QTest::newRow("live stream's media list")
            << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg0.ts\n")
            << m3u8 << QStringList() << true;
        QTest::newRow("live stream's variants")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n") << m3u8
            << QStringList() << true;

        // The numbers are compared as numbers: 1, 2, 10. Sorted as text, File10 would come before
        // File2 and j.mp4 before b.mp4.
        QTest::newRow("PLS in the order of N")
            << QByteArray("[playlist]\nFile2=b.mp4\nTitle2=B\nFile10=j.mp4\nFile1=a.mp4\nLength1=-1\n"
                          "NumberOfEntries=3\nVersion=2\n")
            << pls << QStringList{"a.mp4", "b.mp4", "j.mp4"} << false;
        QTest::newRow("PLS keys in any case, spaces around")
            << QByteArray("\xEF\xBB\xBF[Playlist]\r\nfile1 = a.mp4\r\nFILE2=b.mp4\r\n") << pls
            << QStringList{"a.mp4", "b.mp4"} << false;
        // The key must be "File" with a number and the value must not be empty, which leaves File6
        // alone. The numbers may have gaps, and the missing [playlist] header does not stop the
        // reading.
        QTest::newRow("PLS keys that are no FileN skipped")
            << QByteArray("FileX=a\nFile=b\nFile-1=c\nFile3=\nFilename4=e\nTitle5=f\nFile6=g\n") << pls
            << QStringList{"g"} << false;
        QTest::newRow("PLS repeated N keeps the first")
            << QByteArray("File1=a.mp4\nFile1=b.mp4\n") << pls << QStringList{"a.mp4"} << false;
        // The key ends at the first '='; splitting at each one would lose the "3" of the query.
        QTest::newRow("PLS value with '=' in it") << QByteArray("File1=http://example.org/play?id=3\n") << pls
                                                  << QStringList{"http://example.org/play?id=3"} << false;
        QTest::newRow("PLS undecodable value skipped")
            << QByteArray("File1=a\xE9.mp4\nFile2=b.mp4\n") << pls << QStringList{"b.mp4"} << false;
    }
    void text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ListFormat, format);
        QFETCH(QStringList, entries);
        QFETCH(bool, stream);
        const ListText list = parseListText(bytes, format);
        QCOMPARE(list.entries, entries);
        QCOMPARE(list.stream, stream);
    }

    void entriesAreBounded_data()
    {
        QTest::addColumn<ListFormat>("format");
        QTest::newRow("M3U") << ListFormat::M3u;
        QTest::newRow("PLS") << ListFormat::Pls;
    }
    void entriesAreBounded()
    {
        QFETCH(ListFormat, format);
        QByteArray bytes;
        // Writes 50 entries more than the bound. PLS keys count from 1 while the names count from
        // 0, so File1 holds 0.mp4 and both formats expect the same list, which ends with the name
        // MaxListEntries - 1: the surplus is cut from the end.
        for (int i = 0; i < MaxListEntries + 50; ++i)
            bytes += (format == ListFormat::Pls ? QByteArray("File") + QByteArray::number(i + 1) + '='
                                                : QByteArray()) +
                     QByteArray::number(i) + ".mp4\n";
        const ListText list = parseListText(bytes, format);
        QCOMPARE(list.entries.size(), MaxListEntries);
        QCOMPARE(list.entries.first(), QStringLiteral("0.mp4"));
        QCOMPARE(list.entries.last(), QStringLiteral("%1.mp4").arg(MaxListEntries - 1));
    }

    void where_data()
    {
        QTest::addColumn<QString>("entry");    // '@' is the list's folder
        QTest::addColumn<QString>("expected"); // empty: leads nowhere
        QTest::newRow("relative") << "a.mp4"
                                  << "@/a.mp4";
        QTest::newRow("relative in a subfolder") << "sub/b.mp4"
                                                 << "@/sub/b.mp4";
        QTest::newRow("relative through ..") << "sub/../a.mp4"
                                             << "@/a.mp4";
        QTest::newRow("relative Japanese with a space")
            << QStringLiteral("動画 1.mp4") << QStringLiteral("@/動画 1.mp4");
        QTest::newRow("absolute") << "@/sub/b.mp4"
                                  << "@/sub/b.mp4";
        QTest::newRow("absolute, not clean") << "@//sub/./b.mp4"
                                             << "@/sub/b.mp4";
        // What exists on disk decides how a backslash is read. No file has the literal name
        // "sub\b.mp4", so it is taken as a separator; the next row's name does exist as written
        // and must stay whole.
        QTest::newRow("Windows separators") << "sub\\b.mp4"
                                            << "@/sub/b.mp4";
        QTest::newRow("a real backslash in a name") << "back\\slash.mp4"
                                                    << "@/back\\slash.mp4";
        QTest::newRow("a per cent sign in a plain name") << "100%.mp4"
                                                         << "@/100%.mp4";
        QTest::newRow("Windows drive") << "C:\\Music\\a.mp4"
                                       << "";
        // The root starts with '/', so '@' supplies the third slash and the host is empty. In the
        // localhost row the same slash ends the host name.
        QTest::newRow("file URL") << "file://@/a.mp4"
                                  << "@/a.mp4";
        QTest::newRow("file URL, upper-case scheme") << "FILE://@/a.mp4"
                                                     << "@/a.mp4";
        QTest::newRow("file URL, encoded name")
            << "file://@/%E5%8B%95%E7%94%BB%201.mp4" << QStringLiteral("@/動画 1.mp4");
        QTest::newRow("file URL of localhost") << "file://localhost@/a.mp4"
                                               << "@/a.mp4";
        QTest::newRow("file URL of another host") << "file://server@/a.mp4"
                                                  << "";
        QTest::newRow("file URL, relative") << "file:a.mp4"
                                            << "";
        // Decoded, the path holds a NUL, where system calls would stop reading. What comes before
        // it, a.mp4, does exist, so a resolver that passed the path on would open a file the entry
        // does not name.
        QTest::newRow("file URL cut at an encoded NUL") << "file://@/a.mp4%00.txt"
                                                        << "";
        QTest::newRow("file URL of a missing file") << "file://@/gone.mp4"
                                                    << "";
        // Web and stream addresses come back unchanged and without a look at whether they exist,
        // unlike the local entries, whose target must be there.
        QTest::newRow("http kept") << "http://example.org/a.mp4"
                                   << "http://example.org/a.mp4";
        QTest::newRow("https with a query kept") << "https://example.org/a?b=c"
                                                 << "https://example.org/a?b=c";
        QTest::newRow("rtsp kept") << "rtsp://camera.local/stream"
                                   << "rtsp://camera.local/stream";
        QTest::newRow("missing file") << "gone.mp4"
                                      << "";
        QTest::newRow("folder") << "folder"
                                << "";
        // This file was created in initTestCase(), so the refusal comes from its being a list and
        // not from its being absent. The same holds for the folder above.
        QTest::newRow("another list") << "inner.m3u"
                                      << "";
    }
    void where()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        const std::optional<QString> resolved = resolveListEntry(at(entry), m_root);
        // An entry that leads nowhere gives no value, which value_or() turns into the empty string
        // the table uses for it.
        QCOMPARE(resolved.value_or(QString()), at(expected));
    }

    void readsTheFileAgainstItsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Entries count from "lists", the folder of the list file, so "../a.mp4" leads to the
        // root. The missing gone.mp4 drops out without failing the read, and the PLS row has its
        // keys out of order so that sorting is covered as well.
        QTest::newRow("M3U") << "x.m3u" << QByteArray("#EXTM3U\n../a.mp4\n../gone.mp4\n../sub/b.mp4\n");
        QTest::newRow("M3U8") << "x.m3u8" << QByteArray("../a.mp4\n../sub/b.mp4\n");
        QTest::newRow("PLS") << "x.pls"
                             << QByteArray("[playlist]\nFile2=../sub/b.mp4\nFile1=../a.mp4\nFile3=gone\n");
    }
    void readsTheFileAgainstItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_root + "/lists/" + name;
        QVERIFY(writeBytes(path, bytes));
        // Dereferencing the optional is allowed because each name in the table has a suffix that
        // listFormatOf() knows. A row with another suffix would need a check first.
        const auto read = readListFile(path, *listFormatOf(path));
        QVERIFY(read);
        QCOMPARE(read->entries, QStringList({at("@/a.mp4"), at("@/sub/b.mp4")}));
        QVERIFY(!read->stream);
    }

    void fileThatIsNoList()
    {
        // A binary file named like a list: nothing that leads anywhere, found at once.
        QByteArray noise(1024 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator generator(22);
        // The generator fills 32-bit words, hence the size divided by 4: 1048576 bytes are 262144
        // words, with no remainder that would stay uninitialized.
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        const QString path = m_root + "/lists/noise.m3u";
        QVERIFY(writeBytes(path, noise));
        const auto read = readListFile(path, ListFormat::M3u);
        QVERIFY(read);
        QCOMPARE(read->entries, QStringList());
    }

    void hugeFileIsNotRead()
    {
        const QString path = m_root + "/lists/huge.m3u";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(MaxListFileBytes + 1)); // sparse: no time spent writing it
        file.close();
        const auto read = readListFile(path, ListFormat::M3u);
        QVERIFY(!read);
        // The error kind is compared too, since a plain failure could as well mean that the file
        // did not open.
        QCOMPARE(read.error().kind, ListFileError::Kind::TooLarge);
        // At the bound it is read.
        QVERIFY(QFile::resize(path, MaxListFileBytes));
        // Just the success of the read matters here: the file is all NUL bytes, so there is no
        // entry to expect.
        QVERIFY(readListFile(path, ListFormat::M3u));
    }

    void fileThatCannotBeRead()
    {
        // A FIFO without a writer would block an open: it is refused before.
        const QString fifo = m_root + "/lists/fifo.m3u";
        // mkfifo() takes the name in the file system's encoding, hence encodeName(). It returns 0
        // on success; without this check a FIFO that was not made would still give CannotRead
        // below, as a missing file does.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const auto fromFifo = readListFile(fifo, ListFormat::M3u);
        QVERIFY(!fromFifo);
        QCOMPARE(fromFifo.error().kind, ListFileError::Kind::CannotRead);
        const auto missing = readListFile(m_root + "/lists/gone.m3u", ListFormat::M3u);
        QVERIFY(!missing);
        QCOMPARE(missing.error().kind, ListFileError::Kind::CannotRead);
    }
};

// Runs with a QCoreApplication and no GUI, so the test needs no display. A test added here cannot
// use widgets or pixmaps.
QTEST_GUILESS_MAIN(TestListFiles)
#include "tst_listfiles.moc"
