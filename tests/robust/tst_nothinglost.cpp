// Nothing lost: the list and settings files survive kills at any moment of a write, and a write
// that fails (full disk, read-only folder) is reported while the window and its data stay.
#include "faults.h"
#include "fixtures.h"
#include "generations.h"
#include "modalwatcher.h"
#include "players.h"
#include "windowtest.h"

#include "platform/system/atomicfile.h"
#include "platform/system/listfile.h"
#include "platform/system/profilefile.h"
#include "widgets/knob.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <thread>

namespace {

QString iniPathIn(const QString& dir)
{
    return dir + QStringLiteral("/kinovue.ini");
}

QString listPathIn(const QString& dir)
{
    return dir + QStringLiteral("/kinovueCOMBO.txt");
}

// The settings values in key order, or nullopt when the file is not exactly the layout
// gen::iniBytes makes (cut, doubled or half-written).
std::optional<std::array<int, 8>> readIniValues(const QString& path)
{
    const sys::ProfileFile ini(path);
    std::array<int, 8> values{};
    for (size_t k = 0; k < gen::Keys.size(); ++k) {
        const QString text = ini.readString(QString::fromLatin1(gen::Keys[k].section),
                                            QString::fromLatin1(gen::Keys[k].name), QStringLiteral("?"));
        bool ok = false;
        values[k] = text.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (WindowFixture::readFile(path) != gen::iniBytes(values))
        return std::nullopt;
    return values;
}

// Settings written one value at a time: every key up to some point holds generation g, the rest
// what they held before it, which for the run's first generation is the state before the run.
bool isWriteBoundary(const std::array<int, 8>& values, const std::array<int, 8>& before, int firstGeneration)
{
    if (values == before)
        return true;
    const int g = values[0] / 8;
    if (g < firstGeneration)
        return false;
    size_t k = 0;
    while (k < values.size() && values[k] == gen::value(g, int(k)))
        ++k;
    for (; k < values.size(); ++k) {
        const int previous = g == firstGeneration ? before[k] : gen::value(g - 1, int(k));
        if (values[k] != previous)
            return false;
    }
    return true;
}

// Files in `dir` other than the list and settings files: leftovers of an interrupted write.
QStringList strayFiles(const QString& dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("kinovue.ini"));
    names.removeAll(QStringLiteral("kinovueCOMBO.txt"));
    names.removeAll(QStringLiteral("kinovue"));
    return names;
}

// SIGKILL for a process still running; true when it was sent. (A finished QProcess has id 0, and
// kill(0) would hit the whole process group, the test included.)
bool killHard(QProcess& process)
{
    const qint64 pid = process.processId();
    return process.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

enum class Fault
{
    DiskFull,
    ReadOnlyFolder,
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestNothingLost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writerKilledAtRandomMoments()
    {
        QTemporaryDir dir;
        std::array<int, 8> ini{};
        for (size_t k = 0; k < ini.size(); ++k)
            ini[k] = gen::value(0, int(k));
        WindowFixture::writeFile(iniPathIn(dir.path()), gen::iniBytes(ini));
        WindowFixture::writeFile(listPathIn(dir.path()), gen::listBytes(0));
        int listGeneration = 0;
        int nextGeneration = 1;
        int changed = 0;
        int leftovers = 0;
        int listChanges = 0;
        QRandomGenerator random(20240607);
        // scripts/killloop.sh runs longer loops.
        const int kills = qEnvironmentVariableIntValue("KINOVUE_WRITER_KILLS") > 0
                              ? qEnvironmentVariableIntValue("KINOVUE_WRITER_KILLS")
                              : 220;
        for (int i = 0; i < kills; ++i) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QStringLiteral(ROBUST_WRITER), {dir.path(), QString::number(nextGeneration)});
            QVERIFY(writer.waitForReadyRead(20000));
            // Killed anywhere in its first generations: a few kills before the first write ends,
            // most in the middle of some write of the settings or the list.
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(60000)));
            killHard(writer);
            QVERIFY(writer.waitForFinished(20000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const std::optional<int> g = gen::listGeneration(WindowFixture::readFile(listPathIn(dir.path())));
            QVERIFY2(g, qPrintable(QStringLiteral("kill %1: the list is not one whole write").arg(i)));
            QVERIFY2(*g == listGeneration || *g >= nextGeneration, qPrintable(QString::number(*g)));
            const std::optional<std::array<int, 8>> values = readIniValues(iniPathIn(dir.path()));
            QVERIFY2(values, qPrintable(QStringLiteral("kill %1: the settings file is not whole").arg(i)));
            QVERIFY2(isWriteBoundary(*values, ini, nextGeneration),
                     qPrintable(QStringLiteral("kill %1: settings between two writes").arg(i)));
            // A kill between naming the temporary file and renaming it leaves the temporary file;
            // later writes remove such leftovers once they are old, so they never pile up.
            const QStringList strays = strayFiles(dir.path());
            QVERIFY2(strays.size() <= 8, qPrintable(strays.join(u' ')));
            leftovers = std::max(leftovers, int(strays.size()));

            if (*values != ini || *g != listGeneration)
                ++changed;
            if (*g != listGeneration)
                ++listChanges;
            listGeneration = *g;
            ini = *values;
            nextGeneration = std::max(listGeneration, ini[0] / 8) + 1;
        }
        // Many kills must have come after some write, or the loop tested only start-up. (About
        // 200 of 220 do here; a slower build, as under the sanitizers, lands fewer.)
        QVERIFY2(changed > kills / 4, qPrintable(QString::number(changed)));
        QVERIFY2(listChanges > kills / 10, qPrintable(QString::number(listChanges)));
        qInfo("%d kills: %d after a finished write, %d after a finished list write; at most %d leftover "
              "files at a time",
              kills, changed, listChanges, leftovers);

        // Leftovers of a killed writer (made here if the kills left none) go with the next writes
        // once they are old.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
        for (const QString& name :
             {QStringLiteral("kinovue.ini.aB3dE9"), QStringLiteral("kinovueCOMBO.txt.Zx81Qq")})
            WindowFixture::writeFile(dir.filePath(name), "half");
        for (const QString& name : strayFiles(dir.path())) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // A young one may be another writer's file just before its rename: it stays.
        WindowFixture::writeFile(dir.filePath(QStringLiteral("kinovue.ini.yOuNg1")), "in flight");
        QVERIFY(sys::saveAtomically(listPathIn(dir.path()), gen::listBytes(nextGeneration)));
        sys::ProfileFile settings(iniPathIn(dir.path()));
        QVERIFY(settings.writeInteger(QStringLiteral("form"), QStringLiteral("top"),
                                      gen::value(nextGeneration, 0)));
        QCOMPARE(strayFiles(dir.path()), QStringList{QStringLiteral("kinovue.ini.yOuNg1")});
    }

    // The real player, killed while it hands its list over to a new start or while it starts with
    // paths: the list keeps every entry it had, the settings stay whole, the next start is not
    // blocked by what the killed one left behind.
    void playerKilledWhileWriting()
    {
        PlayerProcesses session;
        QVERIFY(session.isValid());
        const QString iniPath = session.filePath(QStringLiteral("kinovue.ini"));
        const QString listPath = session.filePath(QStringLiteral("kinovueCOMBO.txt"));
        std::array<int, 8> values{10, 10, 500, 750, 0, 10, 50, 0}; // the notice off
        WindowFixture::writeFile(iniPath, gen::iniBytes(values));
        const QStringList known{fixturePath("clip_b.mp4"), fixturePath("audio.m4a"), fixturePath("tone.wav")};
        QStringList list{known[0]};
        WindowFixture::writeFile(listPath, WindowFixture::listBytes(list));

        QRandomGenerator random(4711);
        int hits = 0;
        const int rounds = qEnvironmentVariableIntValue("KINOVUE_PLAYER_KILLS") > 0
                               ? qEnvironmentVariableIntValue("KINOVUE_PLAYER_KILLS")
                               : 12;
        for (int i = 0; i < rounds; ++i) {
            QProcess* first = session.start({});
            QTRY_VERIFY_WITH_TIMEOUT(PlayerProcesses::windowUp(), 20000);
            // A new start with paths makes the first one write its settings and list and end; the
            // new one then appends its paths, a write per path.
            QProcess* second = session.start({known[i % 3], known[(i + 1) % 3], known[(i + 2) % 3]});
            letTimePass(random.bounded(600));
            QProcess* victim = i % 2 ? first : second;
            if (killHard(*victim))
                ++hits;
            victim->waitForFinished(20000);
            QVERIFY(session.closeAll());

            const QByteArray bytes = WindowFixture::readFile(listPath);
            const QStringList lines = sys::decodeList(bytes).lines;
            QCOMPARE(bytes, WindowFixture::listBytes(lines));
            QCOMPARE(lines.mid(0, list.size()), list);
            for (const QString& line : lines)
                QVERIFY2(known.contains(line), qPrintable(line));
            list = lines;
            const auto now = readIniValues(iniPath);
            QVERIFY2(now, WindowFixture::readFile(iniPath).constData());
            QCOMPARE((*now)[7], 0);
            // A kill between a write's naming and its rename leaves "<file>.XXXXXX"; a later
            // write removes it once it is stale. Nothing else may stay.
            QStringList strays = strayFiles(session.filePath({}));
            strays.removeIf([](const QString& name) {
                static const QRegularExpression leftover(
                    QStringLiteral("^kinovue(\\.ini|COMBO\\.txt)\\.\\w{6}$"));
                return leftover.match(name).hasMatch();
            });
            QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u' ')));
        }
        qInfo("%d rounds, %d kills of a running player; the list grew from 1 to %lld entries", rounds, hits,
              qlonglong(list.size()));
    }

    // A stale lock file and socket of a killed instance, found by the next start.
    void killedInstanceDoesNotBlockTheNextStart_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::newRow("start without paths") << false;
        QTest::newRow("start with a path") << true;
    }
    void killedInstanceDoesNotBlockTheNextStart()
    {
        QFETCH(bool, withPath);
        PlayerProcesses session;
        QVERIFY(session.isValid());
        WindowFixture::writeFile(session.filePath(QStringLiteral("kinovue.ini")), "[keikoku]\r\nOnOff=0\r\n");
        QProcess* killed = session.start({});
        QTRY_VERIFY_WITH_TIMEOUT(PlayerProcesses::windowUp(), 20000);
        killHard(*killed);
        QVERIFY(killed->waitForFinished(20000));
        // What it leaves: the socket file and the lock file.
        QCOMPARE(QDir(session.runtimePath()).entryList(QDir::System | QDir::Files).size(), 2);
        QVERIFY(!PlayerProcesses::windowUp());

        const QString path = fixturePath("clip_b.mp4");
        QProcess* next = session.start(withPath ? QStringList{path} : QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(PlayerProcesses::windowUp(), 20000);
        QCOMPARE(next->state(), QProcess::Running);
        QCOMPARE(sys::RunningWindow::find(PlayerProcesses::WindowClass)->sendClose(),
                 sys::RunningWindow::CloseReply::Agreed);
        QVERIFY(next->waitForFinished(20000));
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
        const QByteArray list = WindowFixture::readFile(session.filePath(QStringLiteral("kinovueCOMBO.txt")));
        QCOMPARE(list, WindowFixture::listBytes(withPath ? QStringList{path} : QStringList{}));
    }

    void failedWritesKeepWindowAndData_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("disk full") << Fault::DiskFull;
        QTest::newRow("read-only folder") << Fault::ReadOnlyFolder;
    }
    void failedWritesKeepWindowAndData()
    {
        QFETCH(Fault, fault);
        WindowFixture fx;
        const QString a = fixturePath("clip_b.mp4");
        const QString b = fixturePath("audio.m4a");
        fx.writeFile(fx.listPath(), WindowFixture::listBytes({a}));
        auto w = fx.create();
        w->controls().volumeDial->setPosition(37);
        const QByteArray iniBefore = WindowFixture::readFile(fx.iniPath());
        const QByteArray listBefore = WindowFixture::readFile(fx.listPath());
        const QString folder = fx.dir().chopped(1);
        ModalWatcher watcher;
        {
            std::optional<FileSizeLimit> full;
            std::optional<FileModesEnforced> modes;
            if (fault == Fault::DiskFull) {
                full.emplace(16);
                QVERIFY(full->isActive());
            } else {
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                modes.emplace();
                QFile probe(fx.dir() + "probe");
                if (probe.open(QIODevice::WriteOnly)) {
                    probe.remove();
                    modes.reset();
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QSKIP("this process writes into read-only folders (file modes cannot be enforced)");
                }
            }
            // Appending writes the list: refused, the entry stays in the window's list.
            QVERIFY(!w->addToPlaylist(b));
            // Closing writes the settings first: refused, the window stays.
            QVERIFY(!w->close());
            QVERIFY(w->isVisible());
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(watcher.texts.size(), 2);
        const QString list = QDir::toNativeSeparators(fx.listPath());
        const QString ini = QDir::toNativeSeparators(fx.iniPath());
        QVERIFY2(watcher.texts[0].startsWith(QStringLiteral("ファイル \"%1\" を作成できません。").arg(list)),
                 qPrintable(watcher.texts[0]));
        QVERIFY2(watcher.texts[1].startsWith(QStringLiteral("ファイル \"%1\" に書き込めません。").arg(ini)),
                 qPrintable(watcher.texts[1]));
        QCOMPARE(watcher.icons, QList<QMessageBox::Icon>(2, QMessageBox::Critical));
        // The files are as they were, without leftovers.
        QCOMPARE(WindowFixture::readFile(fx.iniPath()), iniBefore);
        QCOMPARE(WindowFixture::readFile(fx.listPath()), listBefore);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 QStringList({QStringLiteral("kinovueCOMBO.txt"), QFileInfo(fx.iniPath()).fileName()}));
        QCOMPARE(WindowFixture::items(w->controls().playlistBox), QStringList({a, b}));

        // Once writing works again, the next close has everything.
        QVERIFY(w->close());
        QCOMPARE(WindowFixture::readFile(fx.listPath()), WindowFixture::listBytes({a, b}));
        const sys::ProfileFile saved(fx.iniPath());
        QCOMPARE(w->settings().volume, 37);
        QCOMPARE(saved.readInteger("video", "onryoVar", -1), 37);
        QCOMPARE(saved.readInteger("form", "width", -1), w->outerBounds().width());
    }
};

QTEST_MAIN(TestNothingLost)
#include "tst_nothinglost.moc"
