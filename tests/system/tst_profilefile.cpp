// The ini file: integer parsing, and reads and writes against real files.
#include "fixtures.h"
#include "platform/system/profilefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using sys::ProfileFile;

// A write that must succeed; on failure its reason is shown.
#define VERIFY_WRITTEN(write)                                                                                \
    do {                                                                                                     \
        const sys::FileResult<void> written = (write);                                                       \
        QVERIFY2(written, written ? "" : qPrintable(written.error().reason));                                \
    } while (false)

namespace {

// A file that cannot be opened yields a visible placeholder, not an empty array. A comparison then
// fails with a telling text, and a missing file is not taken for an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Low byte first, without a mark; the tests put FF FE in front themselves. For example '[' becomes
// 5B 00.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

} // namespace

// Runs ProfileFile against real files and compares raw bytes as well as the values read back,
// since what a write leaves untouched matters as much as what it changes. init gives each run a
// path with no file behind it; a test then writes its starting content if it needs some, calls
// ProfileFile, and looks at the file again.
class TestProfileFile : public QObject
{
    Q_OBJECT

private:
    // Created with the test object and shared by all its slots. What one slot leaves here stays
    // until the object goes, so slots keep apart by file name.
    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    // Called by QTest before each test function and, for those with a table, before each row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The name comes from the function, not the row, so the rows of one table share a path:
        // reads uses reads.ini for each of them.
        m_path = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".ini");
        // Clears what the previous row left behind. There is often no file to remove, so the
        // result is not checked.
        QFile::remove(m_path);
    }

    // The test passes -99 as the default, and no row has that as its parsed value, so an expected
    // -99 means the text was refused.
    void parseInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("negative") << "-17" << -17;
        QTest::newRow("plus") << "+5" << 5;
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        // Written as a long long because 2147483648 does not fit an int, and the minus is applied
        // only after the number is read.
        QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
        // Out of range means refused: the result is the default, not the nearest int and not a
        // wrapped value.
        QTest::newRow("above int max") << "2147483648" << -99;
        QTest::newRow("below int min") << "-2147483649" << -99;
        QTest::newRow("huge") << "99999999999999999999" << -99;
        QTest::newRow("empty") << "" << -99;
        QTest::newRow("sign only") << "-" << -99;
        QTest::newRow("letters") << "abc" << -99;
        QTest::newRow("trailing junk") << "12a" << -99;
        QTest::newRow("inner space") << "1 2" << -99;
        QTest::newRow("decimal point") << "1.5" << -99;
        // U+FF11 and U+FF12 are digits to Unicode, but ASCII digits alone count here. A parser
        // built on QChar::isDigit would let them through.
        QTest::newRow("fullwidth digits") << "１２" << -99;
        QTest::newRow("0x hex") << "0x1F" << 31;
        QTest::newRow("0X hex") << "0X1f" << 31;
        QTest::newRow("0x alone") << "0x" << -99;
        QTest::newRow("0x one digit") << "0x7" << 7;
        QTest::newRow("0x bad digit") << "0xG" << -99;
        QTest::newRow("dollar hex") << "$ff" << 255;
        QTest::newRow("dollar alone") << "$" << -99;
        // Hex is taken as a 32-bit pattern, so values above 0x7FFFFFFF come out negative. Decimal
        // text has no such wrap: 2147483648 is refused above, while $80000000 below gives the
        // smallest int.
        QTest::newRow("hex wraps to -1") << "0xFFFFFFFF" << -1;
        QTest::newRow("hex sign bit") << "$80000000" << int(-2147483648LL);
        // Nine digits but the value 1: the limit is on the value, not on the number of digits.
        QTest::newRow("hex leading zeros") << "$000000001" << 1;
        // The smallest value that needs 33 bits; cutting it to 32 would quietly give 0.
        QTest::newRow("hex above 32 bits") << "0x100000000" << -99;
        // A sign goes with decimal only. Negative numbers in hex are written as their bit pattern.
        QTest::newRow("signed hex") << "-$10" << -99;
        QTest::newRow("hex after sign") << "-0x10" << -99;
        QTest::newRow("x without zero") << "x10" << -99;
    }

    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(sys::parseProfileInteger(text, -99), expected);
    }

    // A fresh file written key by key keeps the order the keys were written in, per section.
    void writesKeepOrder()
    {
        // init has removed the file, so the first write has to create both the file and the
        // section.
        ProfileFile ini(m_path);
        VERIFY_WRITTEN(ini.writeString("Main", "Left", "10"));
        VERIFY_WRITTEN(ini.writeString("Main", "Top", "20"));
        VERIFY_WRITTEN(ini.writeString("Files", "Last", "/tmp/a b.mp4"));
        // [Files] already follows at this point, so the new key must be inserted at the end of
        // [Main], before that header, not at the end of the file.
        VERIFY_WRITTEN(ini.writeInteger("Main", "Width", 640));
        VERIFY_WRITTEN(ini.writeInteger("Files", "Count", -3));
        VERIFY_WRITTEN(ini.writeString("Main", "Left", "11")); // updated where it stands
        QCOMPARE(readAll(m_path), QByteArray("[Main]\r\nLeft=11\r\nTop=20\r\nWidth=640\r\n"
                                             "[Files]\r\nLast=/tmp/a b.mp4\r\nCount=-3\r\n"));
        QCOMPARE(ini.readInteger("Main", "Left", 0), 11);
        QCOMPARE(ini.readString("Files", "Last", ""), QStringLiteral("/tmp/a b.mp4"));
        QCOMPARE(ini.readInteger("Files", "Count", 0), -3);
    }

    // The value written is X in each row. "after" is the whole expected file, so a stray change
    // anywhere in it fails the row.
    void writesIntoHandEditedFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");

        // Holds lines a parser cannot use: a comment, text without '=', bytes that are not valid
        // UTF-8, and a line with no key. They must come back byte for byte, so rewriting the file
        // from parsed keys, or by decoding and encoding all of it, would fail.
        const QByteArray file = "; settings\r\n"
                                "junk line\r\n"
                                "[Main]\r\n"
                                "  Volume =  50  \r\n"
                                "\x80\x81 not text\r\n"
                                "=no key\r\n"
                                "Rate=1\r\n"
                                "\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "a=1\r\n";
        // "main" and "VOLUME" match [Main] and Volume regardless of case. The changed line keeps
        // the file's spelling of the key, not the caller's, and loses its spaces.
        QTest::newRow("update keeps the rest")
            << file << "main"
            << "VOLUME" << QByteArray(file).replace("  Volume =  50  ", "Volume=X");
        // The key goes right after Rate=1, ahead of the two blank lines, so these go on separating
        // the sections.
        QTest::newRow("new key after the last filled line")
            << file << "MAIN"
            << "Mute" << QByteArray(file).replace("Rate=1\r\n", "Rate=1\r\nMute=X\r\n");
        QTest::newRow("new key in the last section") << file << "Other"
                                                     << "b" << file + "b=X\r\n";
        QTest::newRow("new section at the end") << file << "New"
                                                << "k" << file + "[New]\r\nk=X\r\n";
        // The last line has no break, so one is added before the new key; without it the result
        // would run together as "a=1b=X".
        QTest::newRow("no break at the end") << QByteArray("[A]\r\na=1") << "A"
                                             << "b" << QByteArray("[A]\r\na=1\r\nb=X\r\n");
        QTest::newRow("new section, no break at the end")
            << QByteArray("[A]\r\na=1") << "B"
            << "b" << QByteArray("[A]\r\na=1\r\n[B]\r\nb=X\r\n");
        // New lines take the break the file already uses, so an LF file does not end up mixed.
        QTest::newRow("LF file stays LF") << QByteArray("[A]\na=1\n\n[B]\n") << "A"
                                          << "b" << QByteArray("[A]\na=1\nb=X\n\n[B]\n");
        // With no filled line in the section, the header itself is the line to insert after.
        QTest::newRow("empty section") << QByteArray("[A]\r\n[B]\r\n") << "A"
                                       << "k" << QByteArray("[A]\r\nk=X\r\n[B]\r\n");
        // The name is trimmed for the comparison alone; the header line keeps its spaces.
        QTest::newRow("spaced header") << QByteArray(" [ A ] \r\n") << "a"
                                       << "k" << QByteArray(" [ A ] \r\nk=X\r\n");
        // Reads take the first match, so a write has to change that same one. Changing the second
        // would leave the old value visible.
        QTest::newRow("duplicate section: first one") << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << "A"
                                                      << "k" << QByteArray("[A]\r\nk=X\r\n[A]\r\nk=2\r\n");
        // Lines ahead of the first header belong to no section: k=1 is not updated, and a new k
        // goes under [A].
        QTest::newRow("key before any section is not in one") << QByteArray("k=1\r\n[A]\r\n") << "A"
                                                              << "k" << QByteArray("k=1\r\n[A]\r\nk=X\r\n");
        QTest::newRow("commented key is not a key") << QByteArray("[A]\r\n;k=1\r\n") << "A"
                                                    << "k" << QByteArray("[A]\r\n;k=1\r\nk=X\r\n");
        // A UTF-16 file cut in the middle of a character: the odd byte goes, the lines stay aligned.
        QTest::newRow("UTF-16 cut at an odd byte") << "\xFF\xFE" + utf16le("[A]\r\na=1") + '\r' << "A"
                                                   << "b"
                                                   << "\xFF\xFE" + utf16le("[A]\r\na=1\r\nb=X\r\n");
    }

    void writesIntoHandEditedFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        QVERIFY(writeFile(m_path, before));
        ProfileFile ini(m_path);
        VERIFY_WRITTEN(ini.writeString(section, key, "X"));
        QCOMPARE(readAll(m_path), after);
        // Reads through the same object with the names as the caller spelled them, so a write that
        // reads would not find is caught too.
        QCOMPARE(ini.readString(section, key, "default"), QStringLiteral("X"));
    }

    // The default is "<default>", a text no value in the file has, so a missing key can be told
    // from an empty one.
    void reads_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << "Main"
                                 << "Volume"
                                 << "50";
        QTest::newRow("any case") << "mAIN"
                                  << "vOLUME"
                                  << "50";
        QTest::newRow("spaces in the request") << " Main "
                                               << " Volume "
                                               << "50";
        // The key is there, so its empty value is returned, not the default.
        QTest::newRow("empty value") << "Main"
                                     << "Empty"
                                     << "";
        // Trimming stops at the quotes: the pair is taken off and the spaces inside it stay.
        // Quoting is thus the way to keep spaces at the ends of a value.
        QTest::newRow("quotes removed") << "Main"
                                        << "Quoted"
                                        << "  spaced  ";
        QTest::newRow("single quotes removed") << "Main"
                                               << "Single"
                                               << "x";
        // Quotes come off as a pair. One without a partner is part of the value.
        QTest::newRow("unmatched quote kept") << "Main"
                                              << "Half"
                                              << "\"x";
        // The line is split at its first '=', so the value may contain more of them.
        QTest::newRow("equals in value") << "Main"
                                         << "Expr"
                                         << "a=b";
        QTest::newRow("first duplicate wins") << "Main"
                                              << "Dup"
                                              << "1";
        QTest::newRow("unicode") << "Main"
                                 << "Title"
                                 << "動画 ♪";
        QTest::newRow("missing key") << "Main"
                                     << "None"
                                     << "<default>";
        QTest::newRow("missing section") << "None"
                                         << "Volume"
                                         << "<default>";
        // The key exists, but under [Second]; a search must stop at the next header.
        QTest::newRow("key of another section") << "Main"
                                                << "Other"
                                                << "<default>";
    }

    void reads()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QVERIFY(writeFile(m_path, "[Main]\n"
                                  "  Volume =  50  \n"
                                  "Empty=\n"
                                  "Quoted=\"  spaced  \"\n"
                                  "Single='x'\n"
                                  "Half=\"x\n"
                                  "Expr=a=b\n"
                                  "Dup=1\n"
                                  "Dup=2\n"
                                  "Title=動画 ♪\n"
                                  "[Second]\n"
                                  "Other=1\n"));
        QCOMPARE(ProfileFile(m_path).readString(section, key, "<default>"), expected);
    }

    // A file that does not exist is no error for a reader; each call just returns the default it
    // was given.
    void missingFileReadsDefaults()
    {
        const ProfileFile ini(m_dir.filePath("none.ini"));
        QCOMPARE(ini.readString("A", "b", "def"), QStringLiteral("def"));
        QCOMPARE(ini.readInteger("A", "b", 7), 7);
    }

    void integersThroughTheFile()
    {
        QVERIFY(writeFile(m_path, "[A]\nhex=0x10\nbad=ten\nempty=\n"));
        const ProfileFile ini(m_path);
        QCOMPARE(ini.readInteger("A", "hex", -1), 16);
        QCOMPARE(ini.readInteger("A", "bad", -1), -1);
        // readString gives an empty text for a key like this, but an empty text is no number, so
        // the integer read falls back to the default.
        QCOMPARE(ini.readInteger("A", "empty", -1), -1);
    }

    // Nothing is cached: a change by another program shows at the next call.
    void readsTheFileEveryTime()
    {
        ProfileFile ini(m_path);
        VERIFY_WRITTEN(ini.writeInteger("A", "n", 1));
        // Changes the value behind the object's back and switches to LF breaks as well, so the
        // next write must pick up both.
        QVERIFY(writeFile(m_path, "[A]\nn=2\n"));
        QCOMPARE(ini.readInteger("A", "n", 0), 2);
        // Writing has to start from the file on disk too. Lines remembered from the first write
        // would bring back n=1 and undo the other program's change.
        VERIFY_WRITTEN(ini.writeInteger("A", "m", 3));
        QCOMPARE(readAll(m_path), QByteArray("[A]\nn=2\nm=3\n"));
    }

    void keepsEncoding_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") << false;
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << true;
    }

    void keepsEncoding()
    {
        QFETCH(QByteArray, mark);
        QFETCH(bool, utf16);
        // Encodes the text without its mark, which is put in front separately, so one expected
        // text serves both encodings.
        const auto encode = [utf16](const QString& text) { return utf16 ? utf16le(text) : text.toUtf8(); };
        QVERIFY(writeFile(m_path, mark + encode("[設定]\r\n名前=値\r\n")));
        ProfileFile ini(m_path);
        QCOMPARE(ini.readString("設定", "名前", ""), QStringLiteral("値"));
        VERIFY_WRITTEN(ini.writeString("設定", "曲", "歌 ♪"));
        // Updates the first key after a second was added: it must change in place, so the order in
        // the file stays 名前, then 曲.
        VERIFY_WRITTEN(ini.writeString("設定", "名前", "新"));
        QCOMPARE(readAll(m_path), mark + encode("[設定]\r\n名前=新\r\n曲=歌 ♪\r\n"));
        QCOMPARE(ini.readString("設定", "曲", ""), QStringLiteral("歌 ♪"));
    }

    // Each row would produce a line that does not read back as what was asked for.
    void invalidNamesAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // A single space is an empty key once trimmed.
        QTest::newRow("empty key") << "A"
                                   << " "
                                   << "v";
        // Written out it would be "a=b=v", which reads back as key "a" with the value "b=v".
        QTest::newRow("equals in key") << "A"
                                       << "a=b"
                                       << "v";
        QTest::newRow("bracket in section") << "A]"
                                            << "k"
                                            << "v";
        // The break would end the line early and leave "w=1" behind as a second key.
        QTest::newRow("break in value") << "A"
                                        << "k"
                                        << "v\nw=1";
    }

    void invalidNamesAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QVERIFY(writeFile(m_path, "[A]\r\n"));
        const sys::FileResult<void> written = ProfileFile(m_path).writeString(section, key, value);
        QVERIFY(!written);
        QCOMPARE(written.error().kind, sys::FileErrorKind::InvalidName);
        // A refusal must come before anything is written, so the file is still the one from the
        // start of the test.
        QCOMPARE(readAll(m_path), QByteArray("[A]\r\n"));
    }

    // The file is replaced, never rewritten in place: a reader holding the old file keeps it whole.
    void writeReplacesTheFile()
    {
        QVERIFY(writeFile(m_path, "[A]\r\nk=old\r\n"));
        // Opened before the write and read after it. The handle stays with the old file while the
        // name moves on to the new one; an in-place rewrite would show up in this handle.
        QFile old(m_path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        VERIFY_WRITTEN(ProfileFile(m_path).writeString("A", "k", "new"));
        QCOMPARE(old.readAll(), QByteArray("[A]\r\nk=old\r\n"));
        QCOMPARE(readAll(m_path), QByteArray("[A]\r\nk=new\r\n"));
    }

    void writeFailureSaysWhy_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("parent is a file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void writeFailureSaysWhy()
    {
        QFETCH(bool, readOnlyFolder);
        QString path;
        if (readOnlyFolder) {
            // Root is not bound by permission bits, so the write would succeed and there would be
            // no failure to look at.
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            // A folder of its own is locked, not m_dir, which the other slots still have to write
            // into.
            const QString folder = m_dir.filePath("locked");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            path = folder + "/settings.ini";
        } else {
            QVERIFY(writeFile(m_path, "not a folder"));
            // m_path is an ordinary file here, so a path that goes through it can never be
            // created.
            path = m_path + "/settings.ini";
        }
        const sys::FileResult<void> written = ProfileFile(path).writeString("A", "k", "v");
        QVERIFY(!written);
        // The settings file cannot be read in either case, but that alone is no error, as with any
        // missing file. What is reported is the failure to create the new one.
        QCOMPARE(written.error().kind, sys::FileErrorKind::CannotCreate);
        QVERIFY2(!written.error().reason.isEmpty(), "the system's reason comes with it");
    }
};

// A core application is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
