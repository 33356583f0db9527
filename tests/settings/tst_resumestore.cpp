// The resume points: kept across runs, tied to the file as it was, bounded, and robust to a
// damaged store.
#include "settings/resumestore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Opening for writing alone empties an existing file, so the bytes replace its content instead of
// being added. A short write counts as failure, while an empty array succeeds with 0 == 0.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty. damagedStore notices this because an empty array
// splits into one part and not five.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file has to be open before its time can be set. ReadWrite keeps the content, where WriteOnly
// would cut the file to 0 bytes and change its size too.
bool setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

QDateTime modified(const QString& path)
{
    return QFileInfo(path).lastModified();
}

// The result is allocated with qstrdup because Qt Test frees it with delete[]. With 17 significant
// digits, two different positions never print alike; the default 6 would show 1234.5678901234567
// as 1234.57.
char* toString(const ResumePoint& p)
{
    return qstrdup(QStringLiteral("{%1, audio %2, subtitle %3, delays %4/%5 ms}")
                       .arg(p.position, 0, 'g', 17)
                       .arg(p.audioTrack)
                       .arg(p.subtitleTrack)
                       .arg(p.audioDelayMs)
                       .arg(p.subtitleDelayMs)
                       .toUtf8()
                       .constData());
}

} // namespace

// For QCOMPARE of optional points.
namespace QTest {
// The leading :: selects the helper for a plain point; inside this namespace the unqualified name
// would find Qt Test's own overloads first.
template <> char* toString(const std::optional<ResumePoint>& p)
{
    return p ? ::toString(*p) : qstrdup("none");
}
} // namespace QTest

class TestResumeStore : public QObject
{
    Q_OBJECT
private:
    // Replaced by init(), which deletes the previous folder with its media files and store, so no
    // case sees what another one left.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Builds the path only. Cases that need a file which does not exist use this without
    // makeMedia.
    QString media(const QString& name) const { return m_dir->filePath(name); }
    QString storePath() const { return m_dir->filePath("resume.txt"); }
    // A media file of its own, `bytes` long.
    QString makeMedia(const QString& name, const QByteArray& bytes = "media")
    {
        const QString path = media(name);
        // An empty path reports the failed write, for instance when the file system refuses an
        // unusual name.
        return writeBytes(path, bytes) ? path : QString();
    }
    // A new instance filled from the disk, so what it finds has been through save() and load() and
    // not just through memory.
    ResumeStore reloaded() const
    {
        ResumeStore store(storePath());
        store.load();
        return store;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void roundTripAcrossInstances_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ResumePoint>("point");
        QTest::newRow("plain") << "clip.mp4" << ResumePoint{12.5};
        // The position needs all 17 digits to come back unchanged, and the delays cover both
        // signs.
        QTest::newRow("every choice made")
            << "choices.mkv" << ResumePoint{1234.5678901234567, 2, -1, -250, 1500};
        // Position 0 is a real point and has to come back as one, not as std::nullopt.
        QTest::newRow("at the start, nothing chosen") << "start.mp4" << ResumePoint{0.0, -1, -2, 0, 0};
        // 7 frames of 1001/30000 s are 0.23356666... s, which no short decimal gives exactly.
        QTest::newRow("a frame's exact time") << "frame.mp4" << ResumePoint{1001.0 / 30000.0 * 7};
        QTest::newRow("Japanese") << QStringLiteral("動画 ファイル（１）.mp4") << ResumePoint{3.25, 1, 0};
        // A tab separates the fields of a store line and a line break ends it, so names holding
        // either must not be written as they are.
        QTest::newRow("tab") << "a\tb.mp4" << ResumePoint{1};
        QTest::newRow("line breaks") << "a\nb\r\nc\r.mp4" << ResumePoint{2};
        // If a name were decoded without having been encoded first, %41 would turn into A and the
        // path would no longer match.
        QTest::newRow("per cent signs as written") << "100%41%%.mp4" << ResumePoint{3};
        // Trimming the line or its fields would lose the outer spaces.
        QTest::newRow("spaces around, backslash") << " a\\b .mp4 " << ResumePoint{4};
        QTest::newRow("other control characters") << QStringLiteral("a\x01\x1f\x7f.mp4") << ResumePoint{5};
    }
    void roundTripAcrossInstances()
    {
        QFETCH(QString, name);
        QFETCH(ResumePoint, point);
        const QString path = makeMedia(name);
        QVERIFY(!path.isEmpty());
        // A second entry, remembered before the one under test, shows whether an odd name spoils
        // its neighbour in the store.
        const QString other = makeMedia("other.mp4");
        {
            ResumeStore store(storePath());
            store.load(); // no file yet: empty
            QCOMPARE(store.count(), 0);
            store.remember(other, ResumePoint{99});
            store.remember(path, point);
            QCOMPARE(store.find(path), std::optional(point));
            QVERIFY(store.save());
        }
        const ResumeStore store = reloaded();
        QCOMPARE(store.count(), 2);
        QCOMPARE(store.find(path), std::optional(point));
        QCOMPARE(store.find(other), std::optional(ResumePoint{99}));
        // Remembering again replaces the point.
        ResumeStore again = reloaded();
        again.remember(path, ResumePoint{7, 1});
        // Still 2: a path has one entry, and a second one would make this 3.
        QCOMPARE(again.count(), 2);
        QCOMPARE(again.find(path), std::optional(ResumePoint{7, 1}));
    }

    // remember() has no result to check here, so refusals show in the count. The first three paths
    // are not existing files; the last two calls use a real file and fail on the position alone.
    void onlyExistingFilesAreRemembered()
    {
        ResumeStore store(storePath());
        store.remember("http://example.org/a.mp4", ResumePoint{1});
        store.remember(media("gone.mp4"), ResumePoint{1});
        store.remember(m_dir->path(), ResumePoint{1}); // a folder
        const QString file = makeMedia("a.mp4");
        store.remember(file, ResumePoint{-1});
        store.remember(file, ResumePoint{qInf()});
        QCOMPARE(store.count(), 0);
        QCOMPARE(store.find("http://example.org/a.mp4"), std::nullopt);
    }

    void forgetting()
    {
        const QString a = makeMedia("a.mp4");
        const QString b = makeMedia("b.mp4");
        ResumeStore store(storePath());
        store.remember(a, ResumePoint{1});
        store.remember(b, ResumePoint{2});
        store.forget(a);
        // Forgetting a path that was never remembered must leave the other entries alone.
        store.forget(media("never.mp4"));
        QVERIFY(store.save());
        const ResumeStore read = reloaded();
        QCOMPARE(read.find(a), std::nullopt);
        QCOMPARE(read.find(b), std::optional(ResumePoint{2}));
    }

    void changedFileIsNotFoundAndDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("grown, time put back") << "size";
        QTest::newRow("touched, same size") << "time";
        QTest::newRow("replaced by another of the same size") << "replaced";
    }
    void changedFileIsNotFoundAndDropped()
    {
        QFETCH(QString, change);
        const QString path = makeMedia("clip.mp4", "0123456789");
        // An hour back, so that a file written during the test clearly has another time.
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(setModified(path, when));
        const QString kept = makeMedia("kept.mp4");
        {
            ResumeStore store(storePath());
            store.remember(path, ResumePoint{42});
            store.remember(kept, ResumePoint{1});
            QVERIFY(store.save());
        }
        if (change == "size") {
            QVERIFY(writeBytes(path, "0123456789+"));
            // Has to follow the write, which sets the time to now. Only the size then differs, 11
            // bytes against 10.
            QVERIFY(setModified(path, when));
        } else if (change == "time") {
            QVERIFY(setModified(path, when.addMSecs(1500)));
        } else {
            QVERIFY(QFile::remove(path));
            // Again 10 bytes, so only the new modification time tells the files apart.
            QVERIFY(writeBytes(path, "abcdefghij"));
        }
        // Checks the set-up: the time equals the old one in the size case and differs in the other
        // two. It also fails where the file system cannot keep the milliseconds of the time.
        QCOMPARE(modified(path) == when, change == "size");
        ResumeStore store = reloaded();
        QCOMPARE(store.find(path), std::nullopt);
        // Only kept.mp4 is left.
        QCOMPARE(store.count(), 1);
        // Dropped: the old file back as it was does not bring the point back.
        QVERIFY(writeBytes(path, "0123456789"));
        // Size and time match the remembered ones again, so find() would succeed if the entry were
        // still there.
        QVERIFY(setModified(path, when));
        QCOMPARE(store.find(path), std::nullopt);
        QVERIFY(store.save());
        // The removal has to reach the store file too, or the next run would bring the point back.
        QCOMPARE(reloaded().find(path), std::nullopt);
        QCOMPARE(reloaded().find(kept), std::optional(ResumePoint{1}));
    }

    void fileAwayForAWhileKeepsItsPoint()
    {
        const QString path = makeMedia("clip.mp4", "0123456789");
        // Renaming keeps size and time, so the file still matches its entry when it returns.
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(setModified(path, when));
        ResumeStore store(storePath());
        store.remember(path, ResumePoint{5});
        // A drive not mounted: not found, and not forgotten.
        QVERIFY(QFile::rename(path, path + ".away"));
        QCOMPARE(store.find(path), std::nullopt);
        // A missing file keeps its entry, unlike a changed one, whose entry is dropped.
        QCOMPARE(store.count(), 1);
        QVERIFY(QFile::rename(path + ".away", path));
        QCOMPARE(store.find(path), std::optional(ResumePoint{5}));
    }

    void atMostMaxFilesTheOldestGoFirst()
    {
        QStringList paths;
        // MaxFiles files fill the store; the two extra ones push out f1 and then f2.
        for (int i = 0; i < ResumeStore::MaxFiles + 2; ++i) {
            paths << makeMedia(QStringLiteral("f%1.mp4").arg(i));
            QVERIFY(!paths.last().isEmpty());
        }
        ResumeStore store(storePath());
        for (int i = 0; i < ResumeStore::MaxFiles; ++i)
            store.remember(paths[i], ResumePoint{double(i)});
        QCOMPARE(store.count(), ResumeStore::MaxFiles);
        // Remembered again, f0 is the newest: f1 is now the oldest and goes for the next file.
        store.remember(paths[0], ResumePoint{0.5});
        store.remember(paths[ResumeStore::MaxFiles], ResumePoint{1000});
        QCOMPARE(store.count(), ResumeStore::MaxFiles);
        QCOMPARE(store.find(paths[1]), std::nullopt);
        QCOMPARE(store.find(paths[0]), std::optional(ResumePoint{0.5}));
        QCOMPARE(store.find(paths[2]), std::optional(ResumePoint{2}));
        // The order survives the store file: f2 goes next.
        QVERIFY(store.save());
        ResumeStore read = reloaded();
        QCOMPARE(read.count(), ResumeStore::MaxFiles);
        read.remember(paths[ResumeStore::MaxFiles + 1], ResumePoint{1001});
        QCOMPARE(read.find(paths[2]), std::nullopt);
        // Only one entry goes for each new file, so f3 stays.
        QCOMPARE(read.find(paths[3]), std::optional(ResumePoint{3}));
        QCOMPARE(read.find(paths[0]), std::optional(ResumePoint{0.5}));
    }

    // The store of three files, damaged; the files whose lines survive are found, and nothing
    // else is.
    void damagedStore_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<bool>>("found"); // a.mp4, b.mp4, c.mp4
        QTest::newRow("whole") << "none" << QList<bool>{true, true, true};
        QTest::newRow("cut inside the last line") << "cut last" << QList<bool>{true, true, false};
        // The last line has all its text but no break. It is refused because a number cut short
        // could still look valid.
        QTest::newRow("cut just before the last break") << "cut break" << QList<bool>{true, true, false};
        QTest::newRow("cut inside the second line") << "cut second" << QList<bool>{true, false, false};
        QTest::newRow("garbage lines between") << "garbage" << QList<bool>{true, true, true};
        QTest::newRow("a bad field in each of a and c") << "bad fields" << QList<bool>{false, true, false};
        QTest::newRow("a field too many or too few") << "field count" << QList<bool>{false, true, false};
        QTest::newRow("a name that is not UTF-8") << "bad name" << QList<bool>{true, false, true};
        QTest::newRow("CR LF breaks") << "crlf" << QList<bool>{false, false, false};
        QTest::newRow("binary") << "binary" << QList<bool>{false, false, false};
        QTest::newRow("empty") << "empty" << QList<bool>{false, false, false};
        QTest::newRow("a folder in its place") << "folder" << QList<bool>{false, false, false};
        QTest::newRow("larger than read, no breaks") << "huge" << QList<bool>{false, false, false};
    }
    void damagedStore()
    {
        QFETCH(QString, damage);
        QFETCH(QList<bool>, found);
        const QStringList paths{makeMedia("a.mp4"), makeMedia("b.mp4"), makeMedia("c.mp4")};
        // The three points differ, so a point given to the wrong file fails the comparison.
        const QList<ResumePoint> points{ResumePoint{1.5, 1}, ResumePoint{2.5, -1, 0},
                                        ResumePoint{3.5, 0, -1, 40, -40}};
        {
            ResumeStore store(storePath());
            for (int i = 0; i < 3; ++i)
                store.remember(paths[i], points[i]);
            QVERIFY(store.save());
        }
        const QByteArray whole = readBytes(storePath());
        QList<QByteArray> lines = whole.split('\n');
        // The final break leaves an empty fifth part. lines[1] to lines[3] belong to a, b and c,
        // in the order they were remembered.
        QCOMPARE(lines.size(), 5); // a header, three files, nothing after the last break
        QByteArray damaged = whole;
        const auto replaceField = [](QByteArray line, int field, const QByteArray& with) {
            QList<QByteArray> fields = line.split('\t');
            fields[field] = with;
            return fields.join('\t');
        };
        if (damage == "cut last") {
            // The extra 1 is the final break: for a line of 60 bytes, 31 are cut and its first 30
            // stay.
            damaged.chop(lines[3].size() / 2 + 1);
        } else if (damage == "cut break") {
            damaged.chop(1);
        } else if (damage == "cut second") {
            damaged = lines[0] + '\n' + lines[1] + '\n' + lines[2].left(lines[2].size() / 2);
        } else if (damage == "garbage") {
            // The explicit length of 4 is needed because the bytes begin with a zero, which would
            // otherwise end the string at once.
            damaged = lines[0] + "\nnot a line\n\n\t\t\t\t\t\t\t\n" + lines[1] + '\n' +
                      QByteArray("\0\xFF\xFE\t", 4) + '\n' + lines[2] + "\n\n" + lines[3] + '\n';
        } else if (damage == "bad fields") {
            damaged = lines[0] + '\n' + replaceField(lines[1], 3, "nan") + '\n' + lines[2] + '\n' +
                      replaceField(lines[3], 4, "-3") + '\n';
        } else if (damage == "field count") {
            // Line a gains a field and line c loses its last one; b stays whole between them and
            // must still be read.
            damaged = lines[0] + '\n' + lines[1] + "\t0\n" + lines[2] + '\n' +
                      lines[3].left(lines[3].lastIndexOf('\t')) + '\n';
        } else if (damage == "bad name") {
            // 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue it.
            damaged = lines[0] + '\n' + lines[1] + '\n' + replaceField(lines[2], 0, "/b\xC3(.mp4") + '\n' +
                      lines[3] + '\n';
        } else if (damage == "crlf") {
            damaged.replace("\n", "\r\n");
        } else if (damage == "binary") {
            damaged = QByteArray(64 * 1024, Qt::Uninitialized);
            // The fixed seed gives the same bytes in every run, so a failure can be repeated.
            QRandomGenerator generator(22);
            generator.fillRange(reinterpret_cast<quint32*>(damaged.data()), damaged.size() / 4);
        } else if (damage == "empty") {
            damaged.clear();
        } else if (damage == "huge") {
            // The whole store follows the filler, yet nothing may be found: the filler alone is
            // 1024 bytes over the limit.
            damaged = QByteArray(ResumeStore::MaxStoreBytes + 1024, 'x') + '\n' + whole;
        }
        if (damage == "folder") {
            // The file has to go first, as a folder cannot be made under a name in use.
            QVERIFY(QFile::remove(storePath()));
            QVERIFY(QDir().mkdir(storePath()));
        } else {
            QVERIFY(writeBytes(storePath(), damaged));
        }
        const ResumeStore store = reloaded();
        QList<bool> actual;
        for (int i = 0; i < 3; ++i) {
            const std::optional<ResumePoint> point = store.find(paths[i]);
            actual << point.has_value();
            if (point)
                QCOMPARE(*point, points[i]);
        }
        QCOMPARE(actual, found);
        // Catches entries made from damaged lines under other paths, which the three lookups would
        // miss.
        QCOMPARE(store.count(), int(found.count(true)));
    }

    void aStoreThatCannotBeWrittenSaysWhy()
    {
        // The parent folder does not exist and save() is expected to report that, not to create
        // it.
        ResumeStore store(m_dir->filePath("no such folder/resume.txt"));
        store.remember(makeMedia("a.mp4"), ResumePoint{1});
        const sys::FileResult<void> saved = store.save();
        QVERIFY(!saved);
        QCOMPARE(saved.error().kind, sys::FileErrorKind::CannotCreate);
    }
};

// No case needs a window, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestResumeStore)
#include "tst_resumestore.moc"
