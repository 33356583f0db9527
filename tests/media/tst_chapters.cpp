// Chapters: the player's list for Matroska and MP4 files (starts, ends, titles, the signal, the
// frame a chapter's start shows, the list going with the file), how a table of contents is
// flattened, how the list is tidied, and the MP4 reader on broken and hostile boxes.
#include "barcode.h"
#include "fixtures.h"
#include "platform/media/chapters_p.h"
#include "platform/media/player.h"
#include "platform/media/toc_p.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>

using namespace media;

namespace {

// "start-end title", times in milliseconds, so that a failure prints the whole list.
QStringList describe(const std::vector<Chapter>& chapters)
{
    // Rounding hides anything finer than half a millisecond, so comparing these lines says nothing
    // about microseconds; fileChapters checks that precision separately.
    QStringList lines;
    for (const Chapter& c : chapters)
        lines << QStringLiteral("%1-%2 %3")
                     .arg(std::llround(c.start * 1000))
                     .arg(std::llround(c.end * 1000))
                     .arg(c.title);
    return lines;
}

// Starts and titles alone: what a file gives before tidyChapters.
QStringList starts(const std::vector<Chapter>& chapters)
{
    // An untitled chapter comes out as its start and a trailing space, such as "3000 ", and
    // expected lists must keep that space.
    QStringList lines;
    for (const Chapter& c : chapters)
        lines << QStringLiteral("%1 %2").arg(std::llround(c.start * 1000)).arg(c.title);
    return lines;
}

// The chapters both fixtures carry.
const QStringList FixtureStarts = {QStringLiteral("0 Opening"), QStringLiteral("1234 第二章 夜明け"),
                                   QStringLiteral("2500 Finale"), QStringLiteral("3000 ")};

// --- Tables of contents as demuxers make them ---

GstTocEntry* entry(GstTocEntryType type, double start, const char* title,
                   std::initializer_list<GstTocEntry*> subs)
{
    // The counter is shared by all calls, so no two entries of a table get the same uid, however
    // deeply they are nested.
    static int uid = 0;
    GstTocEntry* e = gst_toc_entry_new(type, QByteArray::number(++uid).constData());
    // A negative start leaves the entry without times. Otherwise seconds become nanoseconds (1.5
    // gives 1500000000) and the stop stays unknown, so ends have to be worked out from the starts.
    if (start >= 0)
        gst_toc_entry_set_start_stop_times(e, gint64(std::llround(start * GST_SECOND)), -1);
    // The entry takes ownership of the tag list. A null title sets no tags at all, which is not
    // the same as an empty title.
    if (title)
        gst_toc_entry_set_tags(e, gst_tag_list_new(GST_TAG_TITLE, title, nullptr));
    // Appending hands the sub-entry over to its parent, so each entry may be put in one place only
    // and must not be freed or reused by the caller.
    for (GstTocEntry* sub : subs)
        gst_toc_entry_append_sub_entry(e, sub);
    return e;
}

// The caller owns the result until it is passed to chapter(), edition() or toc(), which take it
// over.
GstTocEntry* chapter(double start, const char* title, std::initializer_list<GstTocEntry*> subs = {})
{
    return entry(GST_TOC_ENTRY_TYPE_CHAPTER, start, title, subs);
}

// An edition only groups chapters here: the -1 and the null leave it without times and without a
// title.
GstTocEntry* edition(std::initializer_list<GstTocEntry*> chapters)
{
    return entry(GST_TOC_ENTRY_TYPE_EDITION, -1, nullptr, chapters);
}

// Takes over the entries and adopts the table's single reference, so the whole tree goes when the
// returned pointer does.
TocPtr toc(std::initializer_list<GstTocEntry*> entries)
{
    GstToc* t = gst_toc_new(GST_TOC_SCOPE_GLOBAL);
    for (GstTocEntry* e : entries)
        gst_toc_append_entry(t, e);
    return TocPtr(t, gst::Ref::Adopt);
}

using TocMaker = TocPtr (*)();

// --- MP4 boxes ---

QByteArray be(quint64 value, int bytes)
{
    // Most significant byte first, as MP4 stores its numbers: be(0x200, 4) gives 00 00 02 00. Bits
    // above the given width are dropped silently.
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
    return out;
}

// The size counts the eight header bytes as well, so a body of 19 bytes gives a box of 27. The
// type must be exactly four characters, since it is appended up to its terminating zero.
QByteArray box(const char* type, const QByteArray& body)
{
    return be(quint64(8 + body.size()), 4) + type + body;
}

// Nero's list: version 1 (with its four reserved bytes), the count, then the chapters.
QByteArray chpl(int count, const std::vector<std::pair<double, QByteArray>>& chapters)
{
    // The count is passed apart from the chapters so that a row can make it lie. Starts are in
    // units of 100 ns (1.5 s is 15000000), and a title's length is its number of UTF-8 bytes in a
    // single byte, so titles here must stay under 256 bytes.
    QByteArray body = be(0x01000000, 4) + be(0, 4) + be(quint64(count), 1);
    for (const auto& [start, title] : chapters)
        body += be(quint64(std::llround(start * 1e7)), 8) + be(quint64(title.size()), 1) + title;
    return box("chpl", body);
}

// The leading ftyp box takes 20 bytes, so moov starts at offset 20. The moov size is always right
// here; rows that need a wrong one build the file by hand.
QByteArray mp4With(const QByteArray& moovBody)
{
    return box("ftyp", QByteArray("isom") + be(0x200, 4) + "isom") + box("moov", moovBody);
}

// The data is set before opening because QBuffer ignores setData while it is open.
std::vector<Chapter> readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readMp4Chapters(buffer);
}

// Whatever the bytes, the list stays within its bounds.
bool withinBounds(const std::vector<Chapter>& chapters)
{
    // A list straight from the reader may be longer than a tidied one, as it can still hold
    // entries that tidying drops. It gets four times the limit, and the tidied list below gets the
    // limit itself.
    if (chapters.size() > size_t(MaxChapters) * 4)
        return false;
    for (const Chapter& c : chapters)
        if (c.title.size() > MaxChapterTitleChars)
            return false;
    // The 4.0 is the length of the fixture in seconds, which fileChapters checks to within 0.1 s.
    return tidyChapters(chapters, 4.0).size() <= size_t(MaxChapters);
}

// The offset of a box's type in the file (its first occurrence); -1 when not there.
qsizetype typeAt(const QByteArray& file, const char* type)
{
    // The type follows the four size bytes, so a box starts four bytes before the offset returned.
    // This is a plain byte search: the same four letters in other data would match too.
    return file.indexOf(type);
}

} // namespace

// Lets QTest carry the function pointer in a data column. Rows hold a maker rather than a table,
// so the table is built and owned by the test that uses it.
Q_DECLARE_METATYPE(TocMaker)

class TestChapters : public QObject
{
    Q_OBJECT
private:
    // The panel the picture goes in; never shown.
    QWidget m_panel;

    // Plays the rest of the file from near its end: what its streams report has passed by then.
    static bool playToEnd(Player& player)
    {
        // The duration must be known by now: for a file of 4 s this seeks to 3.7 s. The spy is in
        // place before play(), so the end cannot slip by unseen; a refused play or ten seconds
        // without the end gives false.
        player.seek(player.duration() - 0.3);
        QSignalSpy ended(&player, &Player::ended);
        return player.play() && ended.wait(10000);
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and their data functions, so GStreamer is ready
    // before any table of contents is made.
    void initTestCase()
    {
        gst::ensureInit();
        m_panel.resize(320, 180);
    }

    void fileChapters_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Matroska") << "chapters.mkv";
        QTest::newRow("MP4") << "chapters.mp4";
    }

    // Each chapter ends where the next starts, the last at the end; the list comes once and stays
    // while the file plays.
    void fileChapters()
    {
        QFETCH(QString, fixture);
        Player player;
        // Connected before open(), so that a list announced during the call is counted as well.
        QSignalSpy changes(&player, &Player::chaptersChanged);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        // The list may arrive after open() has returned, hence the wait. The duration and the
        // chapters are read only after it.
        QTRY_COMPARE(changes.count(), 1);
        const double end = player.duration();
        QVERIFY2(std::abs(end - 4.0) < 0.1, qPrintable(QString::number(end)));
        const std::vector<Chapter> chapters = player.chapters();
        QCOMPARE(starts(chapters), FixtureStarts);
        QCOMPARE(chapters.size(), size_t(4));
        // Writing i + 1 on the left avoids size() - 1, which would wrap round for an empty list.
        // For the fixture the pairs meet at 1.234, 2.5 and 3 s.
        for (size_t i = 0; i + 1 < chapters.size(); ++i)
            QCOMPARE(chapters[i].end, chapters[i + 1].start);
        QCOMPARE(chapters.back().end, end);
        // To the microsecond, as the files hold them.
        QVERIFY2(std::abs(chapters[1].start - 1.234) < 1e-6,
                 qPrintable(QString::number(chapters[1].start, 'f', 9)));

        // The streams get to report again on the way to the end, and neither the list nor the
        // number of signals may change.
        QVERIFY(playToEnd(player));
        QCOMPARE(starts(player.chapters()), FixtureStarts);
        QCOMPARE(changes.count(), 1);
    }

    void chapterStartShowsItsFrame_data() { fileChapters_data(); }

    void chapterStartShowsItsFrame()
    {
        QFETCH(QString, fixture);
        Player player;
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        // Seeking starts only once the list is there, since the targets are taken from it.
        QTRY_COMPARE(player.chapters().size(), size_t(4));
        // From the last chapter back to the first while stopped, then forward while paused.
        const std::vector<Chapter> chapters = player.chapters();
        // Going backwards means that even the chapter at 0 needs a real seek; starting with it
        // would pass on the picture shown after opening.
        for (auto c = chapters.rbegin(); c != chapters.rend(); ++c) {
            const int frame = frameAt(c->start);
            player.seek(c->start);
            // Waits until the picture is within one frame of the target, then compares exactly, so
            // that landing one frame off fails with both numbers printed. The chapters lie many
            // frames apart, so the previous chapter's picture cannot satisfy the wait.
            QTRY_VERIFY(std::abs(readBarcode(player.currentImage()) - frame) <= 1);
            // Matroska keeps whole milliseconds: frame 74 starts at 2.467 s and lasts past 2.5 s,
            // where the chapter and frame 75 start.
            QCOMPARE(readBarcode(player.currentImage()), frame);
            // The reported position has to fall in the frame shown, not just near the chapter's
            // start.
            QCOMPARE(frameAt(player.position()), frame);
        }
        // The loop ended on the chapter at 0, so the picture has to change for the paused seek to
        // pass.
        player.pause();
        player.seek(chapters[1].start);
        QTRY_COMPARE(readBarcode(player.currentImage()), frameAt(1.234));
    }

    void withoutChapters_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("MP4") << "clip_b.mp4";
        QTest::newRow("Matroska") << "subs_ass.mkv";
        QTest::newRow("MPEG-TS") << "stream10.ts";
        QTest::newRow("sound alone") << "audio.m4a";
    }

    // A file without chapters must not signal at all, not even with an empty list, and playing to
    // the end gives late reports their chance.
    void withoutChapters()
    {
        QFETCH(QString, fixture);
        Player player;
        QSignalSpy changes(&player, &Player::chaptersChanged);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QVERIFY(playToEnd(player));
        QVERIFY(player.chapters().empty());
        QCOMPARE(changes.count(), 0);
    }

    void goWithTheFile_data()
    {
        // The last column only tells zero from non-zero in the test; where chapters are expected,
        // FixtureStarts checks how many and which.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("next"); // empty: cleared, then closed
        QTest::addColumn<int>("afterNext");
        QTest::newRow("Matroska, then a file without") << "chapters.mkv"
                                                       << "clip_b.mp4" << 0;
        QTest::newRow("MP4, then a file without") << "chapters.mp4"
                                                  << "subs_ass.mkv" << 0;
        QTest::newRow("Matroska, then MP4") << "chapters.mkv"
                                            << "chapters.mp4" << 4;
        QTest::newRow("MP4, then Matroska") << "chapters.mp4"
                                            << "chapters.mkv" << 4;
        QTest::newRow("cleared, closed") << "chapters.mp4"
                                         << "" << 0;
    }

    // Every file starts without the chapters of the one before: the list goes (chaptersChanged)
    // and the next file's comes (chaptersChanged again).
    void goWithTheFile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, next);
        QFETCH(int, afterNext);
        // One player opens both files, since what is tested is what the first leaves behind.
        Player player;
        QSignalSpy changes(&player, &Player::chaptersChanged);
        QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
        QTRY_COMPARE(changes.count(), 1);
        // The count goes up by one at each step: 1 opened, 2 cleared, 3 opened again, 4 closed.
        // The checks after clear() and close() do not wait, so both must signal before they
        // return.
        if (next.isEmpty()) {
            player.clear();
            QVERIFY(player.chapters().empty());
            QCOMPARE(changes.count(), 2);
            QVERIFY(player.open(fixturePath(fixture), &m_panel, true));
            QTRY_COMPARE(changes.count(), 3);
            player.close();
            QVERIFY(player.chapters().empty());
            QCOMPARE(changes.count(), 4);
            return;
        }
        QVERIFY(player.open(fixturePath(next), &m_panel, true));
        // The old list must be gone when open() returns, which makes two signals. The new one may
        // already be in by then, which makes three, so the count is not compared exactly here.
        QVERIFY(changes.count() >= 2);
        if (afterNext == 0) {
            QVERIFY(player.chapters().empty());
            QVERIFY(playToEnd(player));
            QVERIFY(player.chapters().empty());
            // Still two after playing to the end: a list that stays empty is not announced again.
            QCOMPARE(changes.count(), 2);
        } else {
            QTRY_COMPARE(changes.count(), 3);
            QCOMPARE(starts(player.chapters()), FixtureStarts);
        }
    }

    void tocFlattened_data()
    {
        QTest::addColumn<TocMaker>("make");
        QTest::addColumn<QStringList>("expected");
        // The cast turns the lambda into a plain function pointer, the type the column was
        // declared with; such lambdas cannot capture anything.
        QTest::newRow("an edition") << TocMaker([] {
            return toc({edition({chapter(0, "A"), chapter(1.5, "B")})});
        }) << QStringList{"0 A", "1500 B"};
        QTest::newRow("chapters without an edition") << TocMaker([] {
            return toc({chapter(0, "A"), chapter(2, nullptr)});
        }) << QStringList{"0 A", "2000 "};
        // The empty edition is passed over, the second one is used and "Z" in the third is
        // ignored.
        QTest::newRow("other editions are other cuts: the first with chapters") << TocMaker([] {
            return toc(
                {edition({}), edition({chapter(0, "X"), chapter(2, "Y")}), edition({chapter(0, "Z")})});
        }) << QStringList{"0 X", "2000 Y"};
        // "Act 1" and "Scene 1" both start at 0, so the chapter gives way to its sub-chapter
        // instead of being listed with no length.
        QTest::newRow("sub-chapters divide their chapter") << TocMaker([] {
            return toc({edition({chapter(0, "Act 1", {chapter(0, "Scene 1"), chapter(5, "Scene 2")}),
                                 chapter(10, "Act 2")})});
        }) << QStringList{"0 Scene 1", "5000 Scene 2", "10000 Act 2"};
        // "Prologue" starts at 0 and its first sub-chapter at 2 s, so the chapter keeps its own
        // line for the stretch before. The same holds one level down for "a" at 2 s and "a.1" at 3
        // s.
        QTest::newRow("a chapter before its first sub-chapter") << TocMaker([] {
            return toc(
                {edition({chapter(0, "Prologue", {chapter(2, "a", {chapter(3, "a.1")}), chapter(4, "b")})})});
        }) << QStringList{"0 Prologue", "2000 a", "3000 a.1", "4000 b"};
        // The start of -1 leaves the time unset. The first such chapter still passes on "c"; the
        // second has nothing to pass on and vanishes.
        QTest::newRow("a chapter without a time gives its sub-chapters") << TocMaker([] {
            return toc({edition({chapter(-1, "no time", {chapter(1, "c")}), chapter(-1, "none at all")})});
        }) << QStringList{"1000 c"};
        QTest::newRow("nothing") << TocMaker([] { return toc({}); }) << QStringList{};
    }

    void tocFlattened()
    {
        QFETCH(TocMaker, make);
        QFETCH(QStringList, expected);
        const TocPtr table = make();
        QCOMPARE(starts(chaptersFromToc(table.get())), expected);
    }

    void hostileToc_data()
    {
        QTest::addColumn<TocMaker>("make");
        QTest::addColumn<int>("chapters"); // after tidying
        // Built from the inside out, with starts from 0 to 99 s. Each level starts after its
        // parent and so would give a chapter of its own, which makes the expected 8 a measure of
        // how deep the table is followed.
        QTest::newRow("nested 100 deep") << TocMaker([] {
            GstTocEntry* inner = chapter(99, "deepest");
            for (int depth = 98; depth >= 0; --depth)
                inner = chapter(depth, "level", {inner});
            return toc({edition({inner})});
        }) << 8;
        // The starts are 10 microseconds apart and the last is just under 0.1 s, so all are
        // distinct and inside the duration. Only the limit on the number can shorten this list.
        QTest::newRow("10000 chapters") << TocMaker([] {
            GstTocEntry* all = edition({});
            for (int i = 0; i < 10000; ++i)
                gst_toc_entry_append_sub_entry(all, chapter(i * 0.00001, "c"));
            return toc({all});
        }) << MaxChapters;
        QTest::newRow("a title of a million characters") << TocMaker([] {
            const QByteArray title(1000000, 'x');
            return toc({chapter(0, title.constData())});
        }) << 1;
        // Each character takes two QChars, 2000 in all, so a cut made by counting QChars could
        // fall between two halves.
        QTest::newRow("a title of characters outside the basic plane") << TocMaker([] {
            QByteArray title;
            for (int i = 0; i < 1000; ++i)
                title += "\xf0\x9f\x8e\xac"; // U+1F3AC
            return toc({chapter(0, title.constData())});
        }) << 1;
    }

    // Bounded work and a bounded list, whatever the table holds; titles never cut inside a
    // character.
    void hostileToc()
    {
        QFETCH(TocMaker, make);
        QFETCH(int, chapters);
        const TocPtr table = make();
        // 1000 s lies beyond every start in the rows, the latest being 99 s, so no chapter is
        // dropped for being past the end.
        const std::vector<Chapter> tidy = tidyChapters(chaptersFromToc(table.get()), 1000.0);
        QCOMPARE(int(tidy.size()), chapters);
        for (const Chapter& c : tidy) {
            QVERIFY(c.title.size() <= MaxChapterTitleChars);
            // A title ending in the first half of a pair was cut inside a character. The test for
            // empty comes first because back() needs at least one character.
            QVERIFY(c.title.isEmpty() || !c.title.back().isHighSurrogate());
        }
    }

    void tidied_data()
    {
        QTest::addColumn<QStringList>("given"); // "start title", milliseconds; "nan", "inf"
        QTest::addColumn<double>("duration");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sorted, each to the next") << QStringList{"2000 B", "0 A", "3500 C"} << 4.0
                                                  << QStringList{"0-2000 A", "2000-3500 B", "3500-4000 C"};
        // Both "first" and "second" start at 1000, and the one given earlier wins, so sorting must
        // not swap chapters with equal starts.
        QTest::newRow("one a start, the first given") << QStringList{"1000 first", "0 A", "1000 second"}
                                                      << 4.0 << QStringList{"0-1000 A", "1000-4000 first"};
        // The duration is 4.0 s, and a start of exactly 4000 ms is already outside: a chapter has
        // to start before the end. NaN and infinity must go too, as they cannot be placed in
        // order.
        QTest::newRow("not times of the file")
            << QStringList{"-1 before", "nan x", "inf y", "4000 at the end", "9000 past", "500 in"} << 4.0
            << QStringList{"500-4000 in"};
        // A duration of 0 stands for unknown and sets no upper limit, so "B" at 1000 is kept even
        // though it starts after 0.
        QTest::newRow("duration unknown: the last one ends where it starts")
            << QStringList{"0 A", "1000 B"} << 0.0 << QStringList{"0-1000 A", "1000-1000 B"};
        QTest::newRow("none") << QStringList{} << 4.0 << QStringList{};
    }

    void tidied()
    {
        QFETCH(QStringList, given);
        QFETCH(double, duration);
        QFETCH(QStringList, expected);
        std::vector<Chapter> chapters;
        for (const QString& line : given) {
            // Splits at the first space only, so titles may hold spaces: "4000 at the end" gives
            // the start 4000 and the title "at the end".
            const QString start = line.section(u' ', 0, 0);
            const double seconds = start == "nan"   ? std::nan("")
                                   : start == "inf" ? INFINITY
                                                    : start.toDouble() / 1000;
            // Every end goes in as -1, which would print as -1000, so the expected ends can only
            // come from tidyChapters.
            chapters.push_back({seconds, -1.0, line.section(u' ', 1)});
        }
        QCOMPARE(describe(tidyChapters(chapters, duration)), expected);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as named") << "第二章 夜明け"
                                  << "第二章 夜明け";
        // The newline inside becomes the space between the words, while the tab, the delete
        // character and the carriage return end up at the edges and are trimmed away.
        QTest::newRow("controls become spaces, ends trimmed") << " \tOne\ntwo\x7f\r "
                                                              << "One two";
        // The limit counts QChars, not bytes. The row needs MaxChapterTitleChars to stay below
        // 300, or there is nothing to cut.
        QTest::newRow("cut short") << QString(300, u'あ') << QString(MaxChapterTitleChars, u'あ');
        // A character of two halves that would be cut between them goes whole.
        QTest::newRow("not inside a character")
            << QString(MaxChapterTitleChars - 1, u'a') + QString::fromUcs4(U"🎬")
            << QString(MaxChapterTitleChars - 1, u'a');
    }

    void titles()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(chapterTitle(given), expected);
    }

    void mp4Forms_data()
    {
        // Several types are written one after the other, four letters each: "chplchap" hides both.
        QTest::addColumn<QByteArray>("hide"); // box types made unknown in the file
        QTest::addColumn<QStringList>("expected");
        // ffmpeg leaves a chapter without a title out of the track: its list ends with the
        // chapter before, at 3 s.
        QTest::newRow("both: chpl") << QByteArray() << FixtureStarts;
        QTest::newRow("the chapter track alone")
            << QByteArray("chpl") << QStringList{"0 Opening", "1234 第二章 夜明け", "2500 Finale"};
        // Without the "chap" reference no track is marked as holding the chapters, so the list has
        // to come from chpl, which also has the untitled chapter at 3 s.
        QTest::newRow("chpl alone") << QByteArray("chap") << FixtureStarts;
        QTest::newRow("neither") << QByteArray("chplchap") << QStringList{};
    }

    // The fixture holds its chapters in both forms; each gives them by itself.
    void mp4Forms()
    {
        QFETCH(QByteArray, hide);
        QFETCH(QStringList, expected);
        QByteArray file = readFile(fixturePath("chapters.mp4"));
        QVERIFY(!file.isEmpty());
        for (qsizetype i = 0; i + 4 <= hide.size(); i += 4) {
            // Makes sure the type is really in the file; otherwise the row would pass without
            // having hidden anything.
            QVERIFY(typeAt(file, hide.mid(i, 4).constData()) > 0);
            // The replacement is also four bytes long, so every size and offset in the file stays
            // true and only the type becomes unknown.
            file.replace(hide.mid(i, 4), "xxxx"); // every track's reference
        }
        QCOMPARE(starts(readBytes(file)), expected);
    }

    void mp4Crafted_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("chpl") << mp4With(box("udta", chpl(2, {{0, "一"}, {1.5, "two"}})))
                              << QStringList{"0 一", "1500 two"};
        // The count says 255, but the box ends after two chapters: those two are kept and reading
        // stops there.
        QTest::newRow("chpl counting more than it holds")
            << mp4With(box("udta", chpl(255, {{0, "a"}, {1, "b"}}))) << QStringList{"0 a", "1000 b"};
        // The second title claims ten bytes where three are left. That chapter is dropped whole,
        // and the one before it stays.
        QTest::newRow("chpl: a title longer than the box")
            << mp4With(box("udta", box("chpl", be(0x01000000, 4) + be(0, 4) + be(2, 1) + be(0, 8) + be(1, 1) +
                                                   "a" + be(0, 8) + be(10, 1) + "abc")))
            << QStringList{"0 a"};
        // The udta box claims 1000 bytes but really has 35, inside a moov of 43. Nothing in it is
        // used, even though the chpl it holds is well formed.
        QTest::newRow("a box larger than the one around it")
            << mp4With(be(1000, 4) + "udta" + chpl(1, {{0, "a"}})) << QStringList{};
        // A size of 1 means that the real size follows the type in 64 bits. Here it is the largest
        // signed value, so adding the box's offset of 12 to it would overflow.
        QTest::newRow("a 64-bit size past the end")
            << box("ftyp", "isom") + be(1, 4) + "moov" + be(~quint64(0) >> 1, 8) << QStringList{};
        // The moov size is 0, so its end has to be taken from the end of the file before the udta
        // inside can be found.
        QTest::newRow("a box of size 0 reaches to the end")
            << box("ftyp", "isom") + be(0, 4) + "moov" + box("udta", chpl(1, {{2, "to the end"}}))
            << QStringList{"2000 to the end"};
        // A box cannot be smaller than its own eight-byte header. Moving on by the claimed 4 would
        // take the type for the next box's size.
        QTest::newRow("sizes smaller than a header")
            << box("ftyp", "isom") + be(4, 4) + "moov" << QStringList{};
        QTest::newRow("Matroska") << readFile(fixturePath("chapters.mkv")) << QStringList{};
        QTest::newRow("text") << QByteArray("This is not a media file.\n") << QStringList{};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }

    void mp4Crafted()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QCOMPARE(starts(readBytes(file)), expected);
    }

    void mp4Damaged_data()
    {
        QTest::addColumn<QByteArray>("hide");
        QTest::newRow("chpl") << QByteArray();
        // With chpl made unknown, the damage reaches the code that follows the chapter track,
        // which the first row may not depend on.
        QTest::newRow("the chapter track") << QByteArray("chpl");
    }

    // Every cut and every byte of the boxes the reader walks changed: bounded lists, no crash
    // (the sanitizer builds say no read out of bounds either).
    void mp4Damaged()
    {
        QFETCH(QByteArray, hide);
        QByteArray file = readFile(fixturePath("chapters.mp4"));
        if (!hide.isEmpty())
            file.replace(hide, "xxxx");
        // Back from the type to the size bytes in front of it, so that the size of moov itself is
        // cut and changed as well. A missing moov gives -5 and fails the next check.
        const qsizetype moov = typeAt(file, "moov") - 4;
        QVERIFY(moov > 0);
        // The first cut leaves no moov at all, and the last one is the whole file.
        for (qsizetype cut = moov; cut <= file.size(); ++cut)
            QVERIFY2(withinBounds(readBytes(file.left(cut))), qPrintable(QString::number(cut)));
        // In a size field 0 and 1 have meanings of their own, while 0x7f and 0xff in the top byte
        // give very large sizes, with the sign bit clear and set.
        for (qsizetype at = moov; at < file.size(); ++at)
            for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
                // A fresh copy each time, so that exactly one byte differs from the fixture and a
                // failure can be traced to the offset printed.
                QByteArray damaged = file;
                damaged[at] = value;
                QVERIFY2(withinBounds(readBytes(damaged)), qPrintable(QString::number(at)));
            }
    }
};

// Creates the application object before the test object, which the QWidget member needs. The moc
// include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestChapters)
#include "tst_chapters.moc"
